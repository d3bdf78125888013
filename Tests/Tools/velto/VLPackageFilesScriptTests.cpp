#include "Tests/Tools/velto/VLVeltoProcess.h"

#include "Tests/Support/VLTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string fixtureFile(const std::string& path) {
    return std::string(VELTO_FIXTURES) + "/" + path;
}

// A copy of the fixture package in the directory, into which the test puts what git can't hold.
fs::path fixturePackageCopy(const VLTemporaryDirectory& directory, const std::string& name) {
    const fs::path package = directory / "package";
    fs::copy(fixtureFile(name), package);
    return package;
}

} // namespace

// Links in a package that lead out of it, read by every reader of package files in a run without package
// digests (as velto run launches): none of them reads what lies outside.
TEST(VLPackageFilesScriptTests, NoReaderFollowsALinkOutOfThePackage) {
    const VLTemporaryDirectory directory("velto-links");
    const fs::path outside = directory / "outside";
    const fs::path package = fixturePackageCopy(directory, "run/links-out");
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    fs::copy_file(fixtureFile("images/wide.png"), outside / "wide.png");
    fs::copy_file(fixtureFile("video/events/clip.mp4"), outside / "clip.mp4");
    fs::copy_file(fixtureFile("media/tone.wav"), outside / "tone.wav");
    fs::create_directory_symlink(outside, package / "out");
    fs::create_symlink(outside / "tone.wav", package / "tone.wav");

    const VLVeltoProcess::Outcome outcome =
        VLVeltoProcess::run("run --timeout 60 --payload allowsAudio=true '" + package.string() + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
              VLVeltoProcess::contentsOf(fixtureFile("run/links-out/expected.txt")));
    EXPECT_EQ(outcome.err, "");
}

// A FIFO that nobody writes to, as a sound's and a video's source: both refuse it, and the run (whose
// main thread opens the players' files) goes on to its end rather than wait for a writer.
TEST(VLPackageFilesScriptTests, AFIFOIsNoMediaSource) {
    const VLTemporaryDirectory directory("velto-fifo");
    const fs::path package = fixturePackageCopy(directory, "run/fifo-media");
    ASSERT_EQ(0, ::mkfifo((package / "pipe").c_str(), 0600));

    VLVeltoProcess velto({"run", "--timeout", "60", "--payload", "allowsAudio=true", package.string()});
    // The limit only keeps a hung run from hanging the test.
    ASSERT_EQ(std::optional(0), velto.waitForExit(std::chrono::seconds(120)));
    std::string out;
    for (std::string line = velto.readLine(); !line.empty(); line = velto.readLine())
        out += line + "\n";
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(out),
              VLVeltoProcess::contentsOf(fixtureFile("run/fifo-media/expected.txt")));
}
