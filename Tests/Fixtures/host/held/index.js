// Busy in its first script until the runtime is terminated: termination removes the runtime's temporary
// files, and only then does the script end and the launch complete.
const fs = require('fs');
fs.writeFileSync('vlfile://temp/held', '');
while (fs.existsSync('vlfile://temp/held'))
    ;
