// Writes a file into its temporary folder, then spins in a task that never returns.
require('fs').writeFileSync('vlfile://temp/kept.txt', 'kept');
setTimeout(() => {
    for (;;) {
    }
}, 0);
