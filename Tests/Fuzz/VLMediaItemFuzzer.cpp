// libFuzzer target for the media engine's reading: bytes through the memory source, opened with the
// engine's rules, the metadata read and up to 50 frames decoded, within a budget of reads.
#include "Platform/Media/VLMediaAudioDecoder.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The memory source, failing once the reads pass the budget, so that no input makes the demuxer loop.
class BudgetedSource final : public VLMediaByteSource {
public:
    static constexpr int kReads = 4096;

    explicit BudgetedSource(VLData bytes) : _bytes(std::move(bytes)) {}

    Status length(std::optional<uint64_t>& length) override { return _bytes.length(length); }
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override {
        return ++_reads > kReads ? Status::Failed : _bytes.read(offset, into, count);
    }
    VLErrorRef error() const override { return nullptr; }
    void cancel() override {}
    bool isLocal() const override { return true; }
    uint64_t availableBytesAt(uint64_t offset) const override { return _bytes.availableBytesAt(offset); }

private:
    VLMediaMemoryByteSource _bytes;
    int _reads = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto source = std::make_shared<BudgetedSource>(VLData(data, data + size));
    VLErrorRef error;
    std::unique_ptr<VLMediaInput> input =
        VLMediaInput::open(source, VLMediaInput::kPlayableFormats, nullptr, &error);
    if (!input)
        return 0;
    std::unique_ptr<VLMediaAudioDecoder> decoder = VLMediaAudioDecoder::create(*input, 48000, &error);
    if (!decoder)
        return 0;
    (void)decoder->duration();
    size_t frames = 0;
    const VLMediaAudioDecoder::Sink sink = [&](const float*, size_t count, double) { frames += count; };
    for (int step = 0; step < 50; ++step)
        if (decoder->decode(sink, &error) != VLMediaAudioDecoder::Result::Decoded)
            break;
    // A seek and a rate, as playback asks for them.
    if (decoder->seek(decoder->duration() / 2, &error) && decoder->setRate(2, &error))
        decoder->decode(sink, &error);
    return 0;
}
