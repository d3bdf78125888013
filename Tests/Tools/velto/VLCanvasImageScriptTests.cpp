/*
 * Runs the canvas image fixture packages through velto. The local package is checked against its
 * expected.txt once warning times are removed. The remote package fetches pictures from a local
 * HTTP test server, with the server's base URL and a list of file names passed as options. Only
 * wide.png is expected to load; the others are answered with plain text, the package's bomb.png,
 * no route at all, or a generated body one byte over 64 MiB, and each is expected to end in an
 * error event.
 */
#include "Tests/Support/VLHTTPTestServer.h"
#include "Tests/Tools/velto/VLVeltoProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

const std::string kPackage = std::string(VELTO_FIXTURES) + "/canvas/image";
const std::string kRemotePackage = std::string(VELTO_FIXTURES) + "/canvas/image-remote";

// Warnings of the engine's own carry the time.
std::string withoutTimes(const std::string& out) {
    // Removes the bracketed stamp after "warn: " at the start of any line; $1 keeps the line break
    // the match began with, so "\nwarn: [stamp] x" becomes "\nwarn: x".
    return std::regex_replace(out, std::regex("(^|\n)warn: \\[[-0-9]+ [:0-9]+\\] "), "$1warn: ");
}

std::string remoteRun(const VLHTTPTestServer& server, const std::string& payload, const std::string& names) {
    // The options JSON carries the server's root URL as base and names as given, for example
    // ["wide.png"]; the package path is quoted like the options.
    return "run " + payload + " --options '{\"base\":\"" + server.url("") + "\",\"names\":" + names + "}' '" +
           kRemotePackage + "'";
}

void routePictures(VLHTTPTestServer& server) {
    server.route("/wide.png",
                 VLHTTPTestServer::Response::text(VLVeltoProcess::contentsOf(kPackage + "/wide.png")));
    server.route("/text.png", VLHTTPTestServer::Response::text("not a picture"));
    server.route("/bomb.png",
                 VLHTTPTestServer::Response::text(VLVeltoProcess::contentsOf(kPackage + "/bomb.png")));
    VLHTTPTestServer::Response huge;
    // 67108864 + 1 is one byte over 64 MiB, the body the test expects to be refused.
    huge.generatedLength = 67108864 + 1;
    server.route("/huge.png", huge);
}

} // namespace

TEST(VLCanvasImageScriptTests, PackagePicturesLoadDrawAndFail) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + kPackage + "'");
    EXPECT_EQ(outcome.status, 0);
    // Uses withoutTimes rather than withoutLogTimes, because here it is the engine's warnings that
    // carry a time.
    EXPECT_EQ(withoutTimes(outcome.out), VLVeltoProcess::contentsOf(kPackage + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

TEST(VLCanvasImageScriptTests, RemotePicturesLoadUpToTheCap) {
    VLHTTPTestServer server;
    routePictures(server);
    const VLVeltoProcess::Outcome outcome =
        VLVeltoProcess::run(remoteRun(server, "--payload allowsNetworkAccess=true",
                                      R"(["wide.png","text.png","bomb.png","missing.png","huge.png"])"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "log: wide.png assigned\n"
                           "log: wide.png load 48 32 true 255,255,255,255\n"
                           "log: text.png assigned\n"
                           "log: text.png error 0 false\n"
                           "log: bomb.png assigned\n"
                           "log: bomb.png error 0 false\n"
                           "log: missing.png assigned\n"
                           "log: missing.png error 0 false\n"
                           "log: huge.png assigned\n"
                           "log: huge.png error 0 false\n");
    EXPECT_EQ(outcome.err, "");
}
