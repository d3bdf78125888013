#include "Core/Runtime/VLFileSystemManager.h"
#include "Modules/Storage/VLFilePerform.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLSHA256.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Tests/Support/VLFakeFileSystemOwner.h"
#include "Tests/Support/VLPrivateTMPDIR.h"
#include "Tests/Support/VLTestBytes.h"
#include "Tests/Support/VLValuePrinter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// All four keys are compared, so every expected error pins the message text and the syscall name
// as well as the code.
VLValue errorOf(std::string code, std::string message, std::string syscall, std::string path) {
    return VLDictionary{{"code", code}, {"message", message}, {"syscall", syscall}, {"path", path}};
}

// A runtime's files: its package, its data directory ("vlfile://usr") and its temporary one
// ("vlfile://temp"), with the outcome of each operation as scripts get it.
class VLFilePerformTest : public testing::Test {
protected:
    // The package's index.js and lib/data.bin are the files that the tests read and copy as
    // package files. The outside directory lies beside the package and data directories, outside
    // every root, and is the target of the link tests.
    void SetUp() override {
        fs::create_directories(package / "lib");
        fs::create_directories(data);
        fs::create_directories(outside);
        write(package / "index.js", "main()");
        write(package / "lib" / "data.bin", "\x01\x02\x03");
        // The owner's bundle and data must be set before the manager is made from it.
        owner->bundle = package.string();
        owner->data = data.string();
        manager = VLFileSystemManager::create(owner);
    }

    // A successful call gives a non-nil result, and several operations answer VLValue::null()
    // rather than nil. A failure gives a nil result and the error dictionary.
    struct Outcome {
        VLValue result;
        VLValue error;
    };

    Outcome perform(std::string_view operation, VLArray arguments) {
        VLDictionary errorInfo;
        // VLFilePerform fills errorInfo only on failure, and an empty dictionary becomes nil so
        // that tests can compare against VLValue().
        VLValue result = VLFilePerform(*manager, operation, arguments, &errorInfo);
        return {result, errorInfo.empty() ? VLValue() : VLValue(errorInfo)};
    }
    // The error of an operation that must fail, or nil when it succeeded.
    VLValue failure(std::string_view operation, VLArray arguments) {
        Outcome outcome = perform(operation, std::move(arguments));
        // Exactly one of result and error must be nil. This catches a failure that still answers a
        // result, and a success that answers nothing.
        EXPECT_EQ(outcome.result.isNil(), !outcome.error.isNil()) << operation;
        return outcome.error;
    }

    static void write(const fs::path& path, std::string_view contents) {
        // The temporary stream truncates the file, writes, and closes it within this one
        // expression.
        std::ofstream(path, std::ios::binary) << contents;
    }
    static std::string contentsOf(const fs::path& path) {
        std::optional<VLData> bytes = VLContentsOfFile(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
    }
    // The sandbox roots once resolved.
    fs::path usr() { return *manager->fileAtPath("vlfile://usr").path; }
    fs::path temp() { return *manager->fileAtPath("vlfile://temp").path; }

    // Members are initialized in declaration order, and the three paths below are built from
    // tmpdir.path(), so tmpdir has to be declared first.
    VLPrivateTMPDIR tmpdir;
    const fs::path package = tmpdir.path() / "package";
    const fs::path data = tmpdir.path() / "data";
    const fs::path outside = tmpdir.path() / "outside";
    // Shared with the manager, which keeps a reference to it.
    std::shared_ptr<VLFakeFileSystemOwner> owner = std::make_shared<VLFakeFileSystemOwner>();
    std::shared_ptr<VLFileSystemManager> manager;
};

} // namespace

// Each step uses files made by the steps before it, so the order matters.
TEST_F(VLFilePerformTest, EachOperationDoesItsWorkInTheSandbox) {
    EXPECT_EQ(VLValue(), failure("writeFile", {"vlfile://usr/a.txt", "hello"}));
    EXPECT_EQ("hello", contentsOf(usr() / "a.txt"));
    // The fourth argument true appends, giving "hello" + " world", which both reads below check.
    EXPECT_EQ(VLValue(), failure("writeFile", {"vlfile://usr/a.txt", " world", nullptr, true}));
    EXPECT_EQ(VLValue("hello world"), perform("readFile", {"vlfile://usr/a.txt", "utf8"}).result);
    // Without an encoding argument readFile answers bytes rather than text.
    EXPECT_EQ(VLValue(VLTestBytes("hello world")), perform("readFile", {"vlfile://usr/a.txt"}).result);
    // A bare relative path reads from the package.
    EXPECT_EQ(VLValue(VLTestBytes("main()")), perform("readFile", {"index.js"}).result);
    EXPECT_EQ(VLValue::null(), perform("access", {"lib/data.bin"}).result);
    EXPECT_EQ(VLValue(true), perform("exists", {"vlfile://usr/a.txt"}).result);
    EXPECT_EQ(VLValue(false), perform("exists", {"vlfile://usr/b.txt"}).result);

    // The second argument true makes mkdir create the missing x and y as well as z.
    EXPECT_EQ(VLValue(), failure("mkdir", {"vlfile://usr/x/y/z", true}));
    EXPECT_TRUE(fs::is_directory(usr() / "x" / "y" / "z"));
    EXPECT_EQ(VLValue(), failure("rename", {"vlfile://usr/a.txt", "vlfile://usr/x/b.txt"}));
    // This copy crosses roots, from usr to temp.
    EXPECT_EQ(VLValue(), failure("copyFile", {"vlfile://usr/x/b.txt", "vlfile://temp/c.txt"}));
    EXPECT_EQ("hello world", contentsOf(temp() / "c.txt"));
    EXPECT_EQ(VLValue(), failure("copyFile", {"lib/data.bin", "vlfile://usr/data.bin"}));
    EXPECT_EQ("\x01\x02\x03", contentsOf(usr() / "data.bin"));
    // Written files are 0644 whatever mkstemp made them.
    EXPECT_EQ(fs::perms(0644), fs::status(usr() / "data.bin").permissions() & fs::perms::mask);

    // Byte order: upper case first, then lower case, then what is not ASCII.
    for (const char* name : {"b", "\xc3\xa9", "B", "a"})
        write(usr() / "x" / name, "");
    // The bytes of "B" (0x42) sort before "a" (0x61), "b" before "b.txt" as its shorter prefix,
    // and "y" before 0xC3, the first byte of the two-byte name.
    EXPECT_EQ((VLValue{"B", "a", "b", "b.txt", "y", "\xc3\xa9"}),
              perform("readdir", {"vlfile://usr/x"}).result);

    // The size is 11 bytes, the length of "hello world"; the file has moved twice but keeps its
    // contents.
    const VLValue stat = perform("stat", {"vlfile://usr/x/b.txt"}).result;
    EXPECT_EQ(VLValue(11), stat["size"]);
    EXPECT_EQ(VLValue(int(S_IFREG | 0644)), stat["mode"]);
    // isFile and isDirectory are the numbers 1 and 0, not booleans.
    EXPECT_EQ(VLValue(1), stat["isFile"]);
    EXPECT_EQ(VLValue(0), stat["isDirectory"]);
    // The times are in milliseconds since the epoch; a value in seconds would be far below 1.6e12.
    for (const char* time : {"atimeMs", "mtimeMs", "ctimeMs", "birthtimeMs"})
        EXPECT_GT(stat[time].doubleValue(), 1.6e12) << time;
    EXPECT_EQ(VLValue(1), perform("stat", {"vlfile://usr/x"}).result["isDirectory"]);

    // The second argument names the kind of entry expected. "any" with a true third argument
    // removes the x tree with everything still in it.
    EXPECT_EQ(VLValue(), failure("remove", {"vlfile://usr/x/b.txt", "file"}));
    EXPECT_EQ(VLValue(), failure("remove", {"vlfile://usr/x/y/z", "directory"}));
    EXPECT_EQ(VLValue(), failure("remove", {"vlfile://usr/x", "any", true}));
    EXPECT_FALSE(fs::exists(usr() / "x"));
}

TEST_F(VLFilePerformTest, FailuresAnswerNodesErrorInfo) {
    fs::create_directories(usr() / "full");
    write(usr() / "full" / "f", "x");
    write(usr() / "file", "x");
    // The explicit length of 16 keeps the embedded NUL, which construction from a character
    // pointer would drop along with the "b" after it.
    const std::string nul("vlfile://usr/a\0b", 16);
    // A name of 300 bytes, longer than the 255 that a file name may usually hold.
    const std::string longName = "vlfile://usr/" + std::string(300, 'n');
    // The table pins how each refusal is reported. An unknown root is EINVAL; package paths are
    // read-only with EACCES; copyFile into the package reports the destination. The syscall
    // follows the call made (open, unlink, rmdir, rm, scandir, copyfile). A remove with no kind
    // that meets a directory answers rm with a hint about recursion. A path that climbs out with
    // ".." is EACCES. The number 42 as a path is reported as read-only with an empty path, and an
    // unknown operation reports its first argument as the path.
    const struct Case {
        std::string operation;
        VLArray arguments;
        VLValue error;
    } cases[] = {
        {"access",
         {"vlfile://home/x"},
         errorOf("EINVAL", "unsupported location: vlfile://home/x", "access", "vlfile://home/x")},
        {"access", {"nothing"}, errorOf("ENOENT", "no such file or directory", "access", "nothing")},
        {"stat",
         {"vlfile://usr/nothing"},
         errorOf("ENOENT", "no such file or directory", "stat", "vlfile://usr/nothing")},
        {"writeFile", {"index.js", "x"}, errorOf("EACCES", "read-only location", "open", "index.js")},
        {"remove", {"index.js", "file"}, errorOf("EACCES", "read-only location", "unlink", "index.js")},
        {"rename",
         {"index.js", "vlfile://usr/i.js"},
         errorOf("EACCES", "read-only location", "rename", "index.js")},
        {"copyFile",
         {"index.js", "lib/i.js"},
         errorOf("EACCES", "read-only location", "copyfile", "lib/i.js")},
        {"mkdir", {"vlfile://usr/full"}, errorOf("EEXIST", "file exists", "mkdir", "vlfile://usr/full")},
        {"mkdir",
         {"vlfile://usr/file", true},
         errorOf("EEXIST", "file exists", "mkdir", "vlfile://usr/file")},
        {"mkdir",
         {"vlfile://usr/file/sub", true},
         errorOf("ENOTDIR", "not a directory", "mkdir", "vlfile://usr/file/sub")},
        {"remove",
         {"vlfile://usr/nothing", "file"},
         errorOf("ENOENT", "no such file or directory", "unlink", "vlfile://usr/nothing")},
        {"remove",
         {"vlfile://usr/full", "directory"},
         errorOf("ENOTEMPTY", "directory not empty", "rmdir", "vlfile://usr/full")},
        {"remove",
         {"vlfile://usr/full"},
         errorOf("EISDIR", "is a directory, use the recursive option to remove it", "rm",
                 "vlfile://usr/full")},
        {"remove",
         {"vlfile://usr/full", "file", true},
         errorOf("EISDIR", "is a directory", "unlink", "vlfile://usr/full")},
        {"remove",
         {"vlfile://usr/file", "directory"},
         errorOf("ENOTDIR", "not a directory", "rmdir", "vlfile://usr/file")},
        {"readFile", {"vlfile://usr/full"}, errorOf("EISDIR", "is a directory", "read", "vlfile://usr/full")},
        {"readFile", {"lib"}, errorOf("EISDIR", "is a directory", "read", "lib")},
        {"writeFile",
         {"vlfile://usr/full", "x"},
         errorOf("EISDIR", "is a directory", "open", "vlfile://usr/full")},
        {"writeFile",
         {"vlfile://usr/full", "x", nullptr, true},
         errorOf("EISDIR", "is a directory", "open", "vlfile://usr/full")},
        {"writeFile",
         {"vlfile://usr/no/such/dir", "x"},
         errorOf("ENOENT", "no such file or directory", "open", "vlfile://usr/no/such/dir")},
        {"copyFile",
         {"vlfile://usr/full", "vlfile://usr/c"},
         errorOf("EISDIR", "is a directory", "copyfile", "vlfile://usr/full")},
        {"copyFile",
         {"vlfile://usr/nothing", "vlfile://usr/c"},
         errorOf("ENOENT", "no such file or directory", "copyfile", "vlfile://usr/nothing")},
        {"copyFile",
         {"vlfile://usr/file", "vlfile://usr/full"},
         errorOf("EISDIR", "is a directory", "copyfile", "vlfile://usr/file")},
        {"readdir",
         {"vlfile://usr/file"},
         errorOf("ENOTDIR", "not a directory", "scandir", "vlfile://usr/file")},
        {"rename",
         {"vlfile://usr/nothing", "vlfile://usr/b"},
         errorOf("ENOENT", "no such file or directory", "rename", "vlfile://usr/nothing")},
        {"rename",
         {"vlfile://usr/file", "vlfile://usr/full"},
         errorOf("EISDIR", "is a directory", "rename", "vlfile://usr/file")},
        {"writeFile", {longName, "x"}, errorOf("ENAMETOOLONG", "file name too long", "open", longName)},
        {"readFile", {longName}, errorOf("ENAMETOOLONG", "file name too long", "open", longName)},
        {"writeFile", {nul, "x"}, errorOf("EINVAL", "invalid characters in the path: " + nul, "open", nul)},
        {"readFile",
         {"vlfile://usr/../x"},
         errorOf("EACCES", "outside of the sandbox: vlfile://usr/../x", "open", "vlfile://usr/../x")},
        {"readFile",
         {"../outside/x"},
         errorOf("EACCES", "outside of the sandbox: ../outside/x", "open", "../outside/x")},
        {"writeFile", {42, "x"}, errorOf("EACCES", "read-only location", "open", "")},
        {"frob", {"a"}, errorOf("EINVAL", "unknown operation frob", "frob", "a")},
    };
    // failure also checks that each of these calls answered a nil result.
    for (const Case& c : cases)
        EXPECT_EQ(c.error, failure(c.operation, c.arguments))
            << c.operation << " " << VLValue(c.arguments).description();

    // Existence never fails: an unknown root is simply not there.
    EXPECT_EQ(VLValue(false), perform("exists", {"vlfile://home/x"}).result);
    // Unlike access, exists reports no error for the unknown root.
    EXPECT_EQ(VLValue(), perform("exists", {"vlfile://home/x"}).error);
}

TEST_F(VLFilePerformTest, TheArgumentsOfRemovalAndMkdirChooseTheirOutcome) {
    // The links test depends on usr() existing inside data.
    fs::create_directories(usr() / "dir" / "sub");
    // Force answers null for what is missing, with any kind.
    for (const char* kind : {"file", "directory", "any"})
        EXPECT_EQ(VLValue::null(), perform("remove", {"vlfile://usr/nothing", kind, false, true}).result)
            << kind;
    // An existing directory is fine only for a recursive mkdir.
    EXPECT_EQ(VLValue::null(), perform("mkdir", {"vlfile://usr/dir", true}).result);
    // Without the recursive flag an existing directory is an error.
    EXPECT_EQ(errorOf("EEXIST", "file exists", "mkdir", "vlfile://usr/dir"),
              failure("mkdir", {"vlfile://usr/dir"}));
    // Any true number counts as recursive.
    EXPECT_EQ(VLValue::null(), perform("mkdir", {"vlfile://usr/a/b", 1}).result);
    // a did not exist before, so b could only be made recursively.
    EXPECT_TRUE(fs::is_directory(usr() / "a" / "b"));
}

TEST_F(VLFilePerformTest, LinksNeverLeadOutOfTheRoot) {
    write(outside / "secret", "secret");
    fs::create_directories(usr());
    // out is an absolute link to the outside directory. dangling points at a file there that does
    // not exist. relative climbs out through "..". fine stays inside usr.
    fs::create_directory_symlink(outside, usr() / "out");
    fs::create_symlink(outside / "new", usr() / "dangling");
    fs::create_symlink("../../outside/secret", usr() / "relative");
    fs::create_directories(usr() / "in");
    write(usr() / "in" / "file", "inside");
    fs::create_symlink("in/file", usr() / "fine");
    // The same escape is also planted in the package, for the read of out/secret.
    fs::create_directory_symlink(outside, package / "out");
    // The message names the path as requested, not the target of the link.
    auto refused = [](const std::string& path, const char* syscall) {
        return errorOf("EACCES", "outside of the sandbox: " + path, syscall, path);
    };
    EXPECT_EQ(refused("vlfile://usr/out/secret", "open"), failure("readFile", {"vlfile://usr/out/secret"}));
    EXPECT_EQ(refused("vlfile://usr/relative", "open"), failure("readFile", {"vlfile://usr/relative"}));
    EXPECT_EQ(refused("out/secret", "open"), failure("readFile", {"out/secret"}));
    // Appending through a dangling link is refused before anything is created; the check that
    // outside/new does not exist confirms it.
    EXPECT_EQ(refused("vlfile://usr/dangling", "open"),
              failure("writeFile", {"vlfile://usr/dangling", "x", nullptr, true}));
    // mkdir checks its parent's real location even though the new name does not exist yet.
    EXPECT_EQ(refused("vlfile://usr/out/new", "mkdir"), failure("mkdir", {"vlfile://usr/out/new"}));
    EXPECT_EQ(refused("vlfile://usr/out", "scandir"), failure("readdir", {"vlfile://usr/out"}));
    EXPECT_EQ(refused("vlfile://usr/out/secret", "copyfile"),
              failure("copyFile", {"vlfile://usr/out/secret", "vlfile://usr/c"}));
    // For rename, the refused path is the destination, since the source lies inside the root.
    EXPECT_EQ(refused("vlfile://usr/out/x", "rename"),
              failure("rename", {"vlfile://usr/in/file", "vlfile://usr/out/x"}));
    // exists answers false for a target outside the root rather than an error.
    EXPECT_EQ(VLValue(false), perform("exists", {"vlfile://usr/out/secret"}).result);
    EXPECT_FALSE(fs::exists(outside / "new"));
    // A link that stays inside is followed.
    EXPECT_EQ(VLValue("inside"), perform("readFile", {"vlfile://usr/fine", "utf8"}).result);

    // Removal takes the links themselves; a tree is removed without entering a link in it.
    EXPECT_EQ(VLValue::null(), perform("remove", {"vlfile://usr/dangling", "file"}).result);
    // A link inside the tree leads outside; the recursive removal must delete the link and leave
    // its target alone.
    fs::create_directory_symlink(outside, usr() / "in" / "out");
    EXPECT_EQ(VLValue::null(), perform("remove", {"vlfile://usr/in", "any", true}).result);
    EXPECT_EQ(VLValue::null(), perform("remove", {"vlfile://usr/out", "any", true}).result);
    EXPECT_FALSE(fs::exists(usr() / "in"));
    // symlink_status checks the link itself, since exists would follow it to the outside
    // directory, which still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(usr() / "out")));
    EXPECT_EQ("secret", contentsOf(outside / "secret"));
}

TEST_F(VLFilePerformTest, TheQuotaIsReservedBeforeWritingAndGivenBackWhenNothingWasWritten) {
    // Room for three entries of a block each and their short names.
    constexpr size_t block = 4096;
    // 3 × 4096 + 16 = 12304 bytes.
    owner->quota = 3 * block + 16;
    // The old file counts one block and its three-byte name.
    write(usr() / "old", "old");
    const VLValue full =
        errorOf("ENOSPC", "no space left: the content's storage is full", "write", "vlfile://usr/old");
    // A refused reservation leaves the file as it was.
    EXPECT_EQ(full, failure("writeFile", {"vlfile://usr/old", std::string(3 * block + 1, 'x')}));
    EXPECT_EQ("old", contentsOf(usr() / "old"));
    // 3 + 12288 bytes also need four blocks, so appending is refused where replacing with 12288
    // bytes fits.
    EXPECT_EQ(errorOf("ENOSPC", "no space left: the content's storage is full", "write", "vlfile://usr/old"),
              failure("writeFile", {"vlfile://usr/old", std::string(3 * block, 'x'), nullptr, true}));
    // Replacing counts only what the file grows by.
    EXPECT_EQ(VLValue(), failure("writeFile", {"vlfile://usr/old", std::string(3 * block, 'x')}));

    // Failures after the reservation give it back: without that, each would use up the room left.
    fs::create_directories(usr() / "dir");
    // Shrinking old frees the room that the rest of the test counts on.
    EXPECT_EQ(VLValue(), failure("writeFile", {"vlfile://usr/old", std::string(2, 'x')}));
    // With old back at one block, old, dir and new each count a block and a three-byte name: 3 ×
    // 4099 = 12297 of 12304. Six kept reservations of six bytes, 36 in all, would leave less than
    // the 4099 that new needs.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ("EISDIR", failure("writeFile", {"vlfile://usr/dir", std::string(6, 'x')})["code"]);
        EXPECT_EQ("EISDIR",
                  failure("writeFile", {"vlfile://usr/dir", std::string(6, 'x'), nullptr, true})["code"]);
    }
    EXPECT_EQ(VLValue(), failure("writeFile", {"vlfile://usr/new", std::string(8, 'x')}));

    // Moving between roots takes room in the destination's; within one root only what the name grows by.
    write(temp() / "big", std::string(12, 'b'));
    // big needs 4099 in usr, where only 7 bytes are left.
    EXPECT_EQ(
        errorOf("ENOSPC", "no space left: the content's storage is full", "rename", "vlfile://temp/big"),
        failure("rename", {"vlfile://temp/big", "vlfile://usr/big"}));
    // For copyFile the error names the destination, while for rename it names the source.
    EXPECT_EQ(
        errorOf("ENOSPC", "no space left: the content's storage is full", "copyfile", "vlfile://usr/big"),
        failure("copyFile", {"vlfile://temp/big", "vlfile://usr/big"}));
    // The refused rename leaves the source where it was.
    EXPECT_TRUE(fs::exists(temp() / "big"));
    // "new" becomes "newer", growing by 2 bytes, which fits in the 7 left.
    EXPECT_EQ(VLValue(), failure("rename", {"vlfile://usr/new", "vlfile://usr/newer"}));
}

TEST_F(VLFilePerformTest, AFailedReplacingWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    write(usr() / "kept", "old contents");
    // Writes beyond the file size limit fail (EFBIG) instead of ending the process.
    struct rlimit previous;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &previous));
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal ending
    // the test process.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // Only the soft limit is lowered, to 4096 bytes, so the 8192-byte write must go past it.
    limited.rlim_cur = 4096;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    const VLValue error = failure("writeFile", {"vlfile://usr/kept", std::string(8192, 'n')});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit and handler are restored before the assertions, so a failing expectation cannot
    // leave them in place for later tests.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(errorOf("EFBIG", "file too large", "write", "vlfile://usr/kept"), error);
    EXPECT_EQ("old contents", contentsOf(usr() / "kept"));
    // The directory holds only kept, so no temporary file survived the failed write.
    EXPECT_EQ((VLValue{"kept"}), perform("readdir", {"vlfile://usr"}).result);
}

TEST_F(VLFilePerformTest, AWriteBesideANameNearTheLongestMakesItsTemporaryFile) {
    // 255 bytes is the usual limit for a name, so a temporary named by adding to it could not be
    // created.
    const std::string name = "vlfile://usr/" + std::string(255, 'n');
    EXPECT_EQ(VLValue(), failure("writeFile", {name, "x"}));
    EXPECT_EQ(VLValue("x"), perform("readFile", {name, "latin1"}).result);
    // A single entry shows that no temporary file was left beside the new one.
    EXPECT_EQ(1u, perform("readdir", {"vlfile://usr"}).result.count());
}

TEST_F(VLFilePerformTest, PackageFilesAreReadAndCopiedOnlyThroughTheirDigests) {
    // owner->digests maps package paths to the SHA-256 of their contents.
    const VLSHA256Digest digest = VLSHA256::digest(VLTestBytes("\x01\x02\x03"));
    // 32 bytes, the length of a SHA-256 digest, that the test expects to differ from the file's.
    const VLData wrong(32, 0);
    const struct Case {
        VLValue digests;
        VLValue readError;
        VLValue copyError;
    } cases[] = {
        {VLDictionary{{"lib/data.bin", VLData(digest.begin(), digest.end())}}, VLValue(), VLValue()},
        {VLDictionary{{"lib/data.bin", wrong}},
         errorOf("EIO", "the file was changed after it was installed", "read", "lib/data.bin"),
         errorOf("EIO", "the file was changed after it was installed", "copyfile", "lib/data.bin")},
        {VLDictionary{{"index.js", wrong}},
         errorOf("ENOENT", "not a file of the package: lib/data.bin", "open", "lib/data.bin"),
         errorOf("ENOENT", "not a file of the package: lib/data.bin", "copyfile", "lib/data.bin")},
    };
    for (const Case& c : cases) {
        owner->digests = c.digests;
        // Removed before each case, so the existence check reflects this case's copy alone.
        fs::remove(usr() / "copy");
        EXPECT_EQ(c.readError, failure("readFile", {"lib/data.bin"})) << c.digests.description();
        EXPECT_EQ(c.copyError, failure("copyFile", {"lib/data.bin", "vlfile://usr/copy"}))
            << c.digests.description();
        // The copy exists exactly when copyFile succeeded; a refused copy leaves nothing behind.
        EXPECT_EQ(c.copyError.isNil(), fs::exists(usr() / "copy")) << c.digests.description();
    }
}

TEST_F(VLFilePerformTest, AFileTooLargeForAScriptsBufferIsAnErrorNotACrash) {
    const int fd = ::open((usr() / "huge").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_LE(0, fd);
    // Sparse: nothing is written.
    ASSERT_EQ(0, ::ftruncate(fd, off_t(1) << 33));
    ::close(fd);
    EXPECT_EQ(errorOf("UNKNOWN", "cannot allocate memory", "read", "vlfile://usr/huge"),
              failure("readFile", {"vlfile://usr/huge"}));
}

// A device or a pipe would be read without end, or hang: only regular files are read, in the package as
// in the data directory.
TEST_F(VLFilePerformTest, WhatIsNotARegularFileIsNotRead) {
    // mknod usually needs privileges, so the test is skipped when either device cannot be made.
    if (::mknod((package / "lib" / "zero").c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0 ||
        ::mknod((usr() / "zero").c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0)
        GTEST_SKIP() << "no device can be made here";
    // With no writer attached, reading this pipe would block.
    ASSERT_EQ(0, ::mkfifo((usr() / "pipe").c_str(), 0644));
    for (const char* location : {"lib/zero", "vlfile://usr/zero", "vlfile://usr/pipe"})
        EXPECT_EQ(errorOf("EINVAL", "invalid argument", "read", location), failure("readFile", {location}));
}

// Every file and directory takes at least a block of the disk and its name, whatever it holds: empty
// files and directories count against the quota too.
TEST_F(VLFilePerformTest, EachEntryCountsABlockAndItsNameAgainstTheQuota) {
    // 4104 bytes, and every name below has exactly eight bytes: "file-000", "dirs-000", "copy-000"
    // and "level-01".
    constexpr int64_t entry = 4096 + 8; // an empty entry of an eight-byte name
    const VLValue full = VLValue("ENOSPC");
    struct Case {
        const char* operation;
        std::function<VLArray(int)> arguments;
    } cases[] = {
        {"writeFile",
         [](int i) {
             return VLArray{VLStringWithFormat("vlfile://usr/file-%03d", i), ""};
         }},
        {"mkdir", [](int i) { return VLArray{VLStringWithFormat("vlfile://usr/dirs-%03d", i)}; }},
        {"copyFile",
         [](int i) {
             return VLArray{"lib/data.bin", VLStringWithFormat("vlfile://usr/copy-%03d", i)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // usr is emptied behind the manager's back, so the invalidation is needed for it to count
        // usage afresh.
        fs::remove_all(usr());
        fs::create_directories(usr());
        manager->invalidateUsageOfLocationRoot(usr().string());
        // Room for exactly ten entries; the 3-byte copies and empty files each still take a whole
        // block.
        owner->quota = 10 * entry;
        int made = 0;
        // The cap of 100 ends the loop if the quota is never reached.
        while (made < 100 && failure(c.operation, c.arguments(made)).isNil())
            ++made;
        EXPECT_EQ(10, made);
        EXPECT_EQ(full, failure(c.operation, c.arguments(made))["code"]);
    }
    // Each level that a recursive mkdir makes counts.
    fs::remove_all(usr());
    fs::create_directories(usr());
    manager->invalidateUsageOfLocationRoot(usr().string());
    owner->quota = 3 * entry;
    // Four levels need 4 × 4104 bytes against a room of 3 × 4104, so the whole mkdir is refused.
    EXPECT_EQ(full, failure("mkdir", {"vlfile://usr/level-01/level-02/level-03/level-04", true})["code"]);
    // The refusal comes before any level is made, so none of the levels exist.
    EXPECT_FALSE(fs::exists(usr() / "level-01"));
    // Three levels fit exactly.
    EXPECT_TRUE(failure("mkdir", {"vlfile://usr/level-01/level-02/level-03", true}).isNil());
}
