/*
 * Runs each audio-player fixture package through velto with the payload options listed for it. For
 * each package it expects exit status 0, output equal to the package's expected.txt once log times
 * are removed, and nothing on standard error.
 */
#include "Tests/Tools/velto/VLVeltoProcess.h"

#include <gtest/gtest.h>

#include <string>

// The Audio element and the audio settings as a widget sees them, each package run with its payload.
TEST(VLAudioPlayerScriptTests, PackagesPrintWhatTheyExpect) {
    const std::string audio = "--payload allowsAudio=true ";
    const struct {
        const char* package;
        // Pasted straight into the command line, so each option ends with its own space before the
        // quoted package path; the refused package gets no payload and so runs without
        // allowsAudio.
        std::string payload;
    } runs[] = {
        {"playback", audio},
        {"seeking", audio},
        {"promises", audio},
        {"refused", ""},
        {"settings", audio + "--payload volume=0.25 --payload mutedByUser=true "},
    };
    for (const auto& run : runs) {
        const std::string package = std::string(VELTO_FIXTURES) + "/audio-player/" + run.package;
        const VLVeltoProcess::Outcome outcome =
            VLVeltoProcess::run("run " + run.payload + "'" + package + "'");
        EXPECT_EQ(outcome.status, 0) << run.package;
        EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
                  VLVeltoProcess::contentsOf(package + "/expected.txt"))
            << run.package;
        EXPECT_EQ(outcome.err, "") << run.package;
    }
}
