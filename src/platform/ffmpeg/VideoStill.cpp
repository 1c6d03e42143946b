/*
 * Makes a still of a movie's first decodable picture, upright, in square pixels and no larger than
 * asked. Packets are read and decoded until a frame comes out; its size is then worked out from
 * the pixel aspect, the quarter turns and the limit. The frame is scaled to BGRA while still lying
 * as stored, and turned afterwards. FFmpeg's objects sit in owning handles, so each early return
 * frees them.
 */
#include "platform/VideoStill.h"
#include "platform/ffmpeg/FfmpegModuleParts.h"

#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/ffmpeg/MovieTurn.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

namespace {

// A file that gives no picture within this many packets is not read further.
constexpr int kStillPacketLimit = 600;

// Returns false in every case, so that a failing step can report and leave in one statement.
bool stillFailed(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

}  // namespace

namespace ffmpeg {

// `still` is written only after the last step that can fail, so a caller's still is unchanged when
// this returns false.
bool firstVideoStill(const std::filesystem::path& path, int maxSide, VideoStill& still, std::string* error) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return stillFailed(error, "cannot open");
    ffmpeg::Input input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return stillFailed(error, "no stream information");
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return stillFailed(error, "no picture stream");
    ffmpeg::Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), input->streams[index]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return stillFailed(error, "cannot open the decoder");

    ffmpeg::Packet packet(av_packet_alloc());
    ffmpeg::Frame frame(av_frame_alloc());
    bool decoded = false;
    bool draining = false;
    // Each round reads at most one packet and then asks for a frame. Packets of all streams count
    // towards the limit, sound included. At the end of the file a null packet makes the decoder
    // give up frames it held back; if none comes then, the loop ends.
    for (int packets = 0; !decoded && packets < kStillPacketLimit;) {
        if (!draining) {
            const int rc = av_read_frame(input.get(), packet.get());
            if (rc < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                ++packets;
                // The result is not looked at: a packet the decoder refuses gives no frame, and
                // the next one is read.
                if (packet->stream_index == index) avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        const int rc = avcodec_receive_frame(codec.get(), frame.get());
        if (rc == 0) decoded = true;
        else if (rc != AVERROR(EAGAIN) || draining) break;
    }
    if (!decoded || frame->width <= 0 || frame->height <= 0) return stillFailed(error, "no picture decoded");

    // Upright and in the shape it shows in: a phone's turn and the pixels' aspect applied.
    const int turns = quarterTurnsOf(input->streams[index]);
    // The frame's own aspect comes first, then the container's or stream's; if neither is known,
    // shownWidth takes the pixels as square.
    AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0) aspect = av_guess_sample_aspect_ratio(input.get(), input->streams[index], frame.get());
    const double storedWidth = shownWidth(frame->width, aspect.num, aspect.den);
    const double uprightWidth = turns % 2 ? frame->height : storedWidth;
    const double uprightHeight = turns % 2 ? storedWidth : frame->height;
    // At most 1, so a small picture is not enlarged. A square-pixel 1920 x 1080 frame with one
    // turn and a maxSide of 480 is 1080 x 1920 upright, so fit is 0.25 and the still 270 x 480;
    // the scaler, working before the turn, makes 480 x 270.
    const double fit = std::min(1.0, double(std::max(1, maxSide)) / std::max(uprightWidth, uprightHeight));
    const int width = std::max(1, int(std::lround(uprightWidth * fit)));
    const int height = std::max(1, int(std::lround(uprightHeight * fit)));
    const int scaledWidth = turns % 2 ? height : width, scaledHeight = turns % 2 ? width : height;
    ffmpeg::Scaler scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), scaledWidth,
                                         scaledHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return stillFailed(error, "cannot scale the picture");
    std::vector<std::uint8_t> scaled(std::size_t(scaledWidth) * scaledHeight * 4, 0);
    std::uint8_t* planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scaledWidth * 4, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    still.width = width;
    still.height = height;
    // turnPixels handles 1 to 3 turns only, so an unturned picture is moved over without a copy.
    if (turns == 0) {
        still.pixels = std::move(scaled);
    } else {
        still.pixels.assign(std::size_t(width) * height * 4, 0);
        turnPixels(scaled, scaledWidth, scaledHeight, turns, still.pixels.data(), width * 4);
    }
    // Opaque whatever the scaler wrote into the alpha bytes.
    for (std::size_t i = 3; i < still.pixels.size(); i += 4) still.pixels[i] = 0xff;
    return true;
}

}  // namespace ffmpeg

}  // namespace platform
