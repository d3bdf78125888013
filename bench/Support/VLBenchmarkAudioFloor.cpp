/*
 * Decodes audio straight from memory with FFmpeg as a benchmark baseline. VLBenchmarkMemoryFile
 * supplies read, write and seek callbacks over a byte buffer, all moving one shared position.
 * VLBenchmarkDecodeAudio wires its read and seek into an AVIOContext, opens the best audio stream
 * and feeds every packet of it through the decoder. Frames go to the caller as they come out; then
 * the decoder is drained and null marks the end.
 */
#include "bench/Support/VLBenchmarkAudioFloor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>

int VLBenchmarkMemoryFile::read(void* opaque, uint8_t* buffer, int size) {
    auto& file = *static_cast<VLBenchmarkMemoryFile*>(opaque);
    // Clamps the request to what remains: with 100 bytes at position 90, a request of 32 copies
    // 10; at or past the end, count is at most 0 and end of file is reported.
    const auto count = int(std::min<int64_t>(size, int64_t(file.bytes->size()) - file.position));
    if (count <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, file.bytes->data() + file.position, size_t(count));
    file.position += count;
    return count;
}

int VLBenchmarkMemoryFile::write(void* opaque, uint8_t* buffer, int size) {
    auto& file = *static_cast<VLBenchmarkMemoryFile*>(opaque);
    // Writes into writable, not bytes, and grows it only when writing past its end; writing 5
    // bytes at position 10 into 8 bytes resizes it to 15.
    if (file.writable->size() < size_t(file.position) + size_t(size))
        file.writable->resize(size_t(file.position) + size_t(size));
    std::memcpy(file.writable->data() + file.position, buffer, size_t(size));
    file.position += size;
    return size;
}

int64_t VLBenchmarkMemoryFile::seek(void* opaque, int64_t offset, int whence) {
    auto& file = *static_cast<VLBenchmarkMemoryFile*>(opaque);
    // AVSEEK_SIZE asks only for the total length and leaves the position alone.
    if (whence == AVSEEK_SIZE)
        return int64_t(file.bytes->size());
    // Any other whence is taken as an absolute offset; the position isn't checked against the
    // size, and read then reports end of file.
    file.position = whence == SEEK_CUR   ? file.position + offset
                    : whence == SEEK_END ? int64_t(file.bytes->size()) + offset
                                         : offset;
    return file.position;
}

void VLBenchmarkDecodeAudio(const VLData& bytes,
                            const std::function<void(AVCodecContext*, const AVStream*)>& opened,
                            const std::function<void(const AVFrame*)>& decoded) {
    VLBenchmarkMemoryFile memory{&bytes};
    // A read-only context (write flag 0, no write callback) over a 64 KiB buffer, which is freed
    // through io->buffer at the end since libavformat may replace it.
    AVIOContext* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(65536)), 65536, 0, &memory,
                                         VLBenchmarkMemoryFile::read, nullptr, VLBenchmarkMemoryFile::seek);
    AVFormatContext* format = avformat_alloc_context();
    // With a caller-supplied pb, avformat_open_input takes no file name and reads through the
    // memory file.
    format->pb = io;
    avformat_open_input(&format, nullptr, nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    opened(decoder, format->streams[stream]);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Packets of other streams are skipped; one packet may yield several frames, so each send is
    // followed by receiving until the decoder wants more.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
            while (avcodec_receive_frame(decoder, frame) >= 0)
                decoded(frame);
        av_packet_unref(packet);
    }
    // A null packet flushes the decoder, so frames it still holds arrive before the null end
    // marker.
    avcodec_send_packet(decoder, nullptr);
    while (avcodec_receive_frame(decoder, frame) >= 0)
        decoded(frame);
    decoded(nullptr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    // The format context doesn't free a caller-supplied pb, so the buffer and the AVIOContext are
    // released separately.
    av_freep(&io->buffer);
    avio_context_free(&io);
}
