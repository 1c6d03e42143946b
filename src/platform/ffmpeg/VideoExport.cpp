/*
 * Converts a movie into an MP4 file with H.264 or MPEG-4 pictures and AAC sound. Converter::run
 * opens the input, sets up a track for the pictures and one for the sound, writes the header and
 * then passes each packet to decode, whose frames go through onVideoFrame or onAudioFrame to
 * encode, which writes the output. Sound takes a detour through a resampler and a FIFO, because
 * the encoder wants frames of a fixed size. When the input ends, the stages are emptied in that
 * same order before the trailer is written. A failed export removes its output file.
 */
#include "platform/VideoExport.h"
#include "platform/ffmpeg/FfmpegModuleParts.h"

#include "platform/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

namespace platform {

namespace {

using ffmpeg::Codec;
using ffmpeg::Frame;
using ffmpeg::Input;
using ffmpeg::Packet;
using ffmpeg::SwsFree;

// avformat_free_context does not close the file behind pb, so it is closed first; pb is still null
// when the conversion failed before avio_open.
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

// av_strerror fills the buffer with a general text even for a code it does not know, so its result
// needs no check.
std::string errorText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

// H.264 if this libavcodec was built with an encoder for it, otherwise MPEG-4; null when it has
// neither.
const AVCodec* videoEncoder() {
    if (const AVCodec* h264 = avcodec_find_encoder(AV_CODEC_ID_H264)) return h264;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// Returns null and fills `error`, if given, on failure. avformat_open_input frees the context
// itself when it fails, so the handle takes ownership only after it has succeeded.
Input openInput(const std::filesystem::path& path, std::string* error) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        if (error) *error = "cannot open " + path.string() + ": " + errorText(rc);
        return nullptr;
    }
    Input input(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
        if (error) *error = "cannot read streams: " + errorText(rc);
        return nullptr;
    }
    return input;
}

// Null on failure, with the reason in `error` if one is wanted. The parameters must be copied in
// before avcodec_open2, since many decoders need the stream's extradata to open.
Codec openDecoder(AVStream* stream, std::string* error) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        if (error) *error = "no decoder";
        return nullptr;
    }
    Codec context(avcodec_alloc_context3(decoder));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0 ||
        avcodec_open2(context.get(), decoder, nullptr) < 0) {
        if (error) *error = std::string("cannot open decoder ") + decoder->name;
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    return context;
}

// One stream being converted: its decoder, encoder and output stream.
struct Track {
    // -1 means the movie has no such stream. setUpAudio also passes the picture's -1 on to
    // av_find_best_stream, which reads it as "no related stream".
    int inputIndex = -1;
    // Both streams belong to their format contexts (input_ and output_) and are freed with them,
    // not by the track.
    AVStream* inStream = nullptr;
    AVStream* outStream = nullptr;
    Codec decoder;
    Codec encoder;
};

// Good for one run: the time stamps below are not set back between runs. An object that goes away
// closes the output file through output_, on success and on failure.
class Converter {
public:
    bool run(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath, std::string* error);

private:
    // Returns false whatever happens, so that a step can store its reason and leave in one
    // statement.
    bool fail(const std::string& why) {
        if (error_) *error_ = why;
        return false;
    }
    bool setUpVideo();
    bool setUpAudio();
    bool decode(Track& track, const AVPacket* packet);
    bool onVideoFrame(AVFrame* frame);
    bool onAudioFrame(AVFrame* frame);
    bool drainAudioFifo(bool flush);
    bool encode(Track& track, AVFrame* frame);

    std::string* error_ = nullptr;
    Input input_;
    Output output_;
    Track video_, audio_;
    std::unique_ptr<SwsContext, SwsFree> sws_;
    std::unique_ptr<SwrContext, SwrFree> swr_;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
    // The last picture's time in the encoder's time base, AV_NOPTS_VALUE until a picture has come;
    // run uses that to tell whether there was one.
    int64_t lastVideoPts_ = AV_NOPTS_VALUE;
    // Samples handed to the encoder so far, which is also the next sound frame's time stamp.
    int64_t audioPts_ = 0;
};

// A movie of sound only has no picture to convert; it keeps its sound.
bool Converter::setUpVideo() {
    const AVCodec* decoder = nullptr;
    // Because a decoder is asked for, a picture stream that libavcodec cannot decode counts as not
    // found too. The index is then negative, and the movie goes on as sound only if it has a sound
    // stream.
    int index = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0) {
        if (av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0) return true;
        return fail("no picture stream");
    }
    video_.inputIndex = index;
    video_.inStream = input_->streams[index];
    video_.decoder = openDecoder(video_.inStream, error_);
    if (!video_.decoder) return false;

    const AVCodec* encoder = videoEncoder();
    if (!encoder) return fail("no MP4 picture encoder");
    const int width = video_.decoder->width, height = video_.decoder->height;
    if (width <= 0 || height <= 0) return fail("picture without a size");
    // At most 1, so small pictures are not enlarged; the longer side is brought down to kMaxSide
    // and the other follows. Clearing the lowest bit below rounds down to even (719 becomes 718),
    // and the floor of 2 keeps a side of 1 from becoming 0.
    const double scale = std::min(1.0, double(VideoExport::kMaxSide) / std::max(width, height));
    // Encoders of 4:2:0 pictures want even sizes.
    const int outWidth = std::max(2, int(width * scale) & ~1), outHeight = std::max(2, int(height * scale) & ~1);

    // Some files give no rate, or one that is really the tick of their clock, such as 1000 a
    // second. Such rates are replaced by 30, as the rate also sets the encoder's time base: 30 a
    // second gives ticks of 1/30 s.
    AVRational rate = av_guess_frame_rate(input_.get(), video_.inStream, nullptr);
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 120) rate = {30, 1};
    video_.encoder.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* enc = video_.encoder.get();
    enc->width = outWidth;
    enc->height = outHeight;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = av_inv_q(rate);
    enc->framerate = rate;
    enc->bit_rate = VideoExport::kVideoBitRate;
    enc->gop_size = 30;
    // Without B-frames the packets leave the encoder in the order in which they are shown.
    enc->max_b_frames = 0;
    enc->sample_aspect_ratio = video_.decoder->sample_aspect_ratio;
    // MP4 keeps the codec's headers in the file's header, not in the packets. The flag has to be
    // set before avcodec_open2, which then puts them into extradata for the stream's parameters to
    // copy.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (encoder->id == AV_CODEC_ID_H264) {
        // The results are ignored on purpose of no harm: an H.264 encoder that lacks one of these
        // options keeps its own default.
        av_opt_set(enc->priv_data, "preset", "veryfast", 0);
        av_opt_set(enc->priv_data, "profile", "main", 0);
    }
    int rc = avcodec_open2(enc, encoder, nullptr);
    if (rc < 0) return fail(std::string("cannot open encoder ") + encoder->name + ": " + errorText(rc));
    video_.outStream = avformat_new_stream(output_.get(), nullptr);
    if (!video_.outStream || avcodec_parameters_from_context(video_.outStream->codecpar, enc) < 0)
        return fail("cannot add the picture stream");
    // Only a wish: avformat_write_header may choose another time base for the stream, which is why
    // encode rescales each packet.
    video_.outStream->time_base = enc->time_base;
    video_.outStream->avg_frame_rate = rate;
    // A phone's movie stays upright: its display matrix goes along with the pictures.
    std::size_t matrixSize = 0;
    if (const uint8_t* matrix =
            av_stream_get_side_data(video_.inStream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
        uint8_t* copy = av_stream_new_side_data(video_.outStream, AV_PKT_DATA_DISPLAYMATRIX, matrixSize);
        if (!copy) return fail("out of memory");
        std::memcpy(copy, matrix, matrixSize);
    }

    // Scales and converts in one step, from whatever pixel format the decoder gives to the 4:2:0
    // the encoder was opened with.
    sws_.reset(sws_getContext(width, height, video_.decoder->pix_fmt, outWidth, outHeight, AV_PIX_FMT_YUV420P,
                              SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws_) return fail("cannot scale the picture");
    return true;
}

// Sound is optional: a movie without it (or with sound nothing here decodes) keeps its
// picture and loses nothing else.
bool Converter::setUpAudio() {
    const AVCodec* decoder = nullptr;
    // Passing the picture's index prefers sound from the same program, where a file holds several.
    // As above, streams without a decoder are passed over, so a negative index covers both missing
    // and undecodable sound.
    int index = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, video_.inputIndex, &decoder, 0);
    if (index < 0) return true;
    audio_.inputIndex = index;
    audio_.inStream = input_->streams[index];
    audio_.decoder = openDecoder(audio_.inStream, error_);
    if (!audio_.decoder) return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) return fail("no AAC encoder");
    audio_.encoder.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* enc = audio_.encoder.get();
    // 96000 Hz comes down to 48000, 44100 stays as it is, and an unknown rate becomes 44100.
    const int rate = audio_.decoder->sample_rate > 0 ? std::min(audio_.decoder->sample_rate, 48000) : 44100;
    enc->sample_rate = rate;
    // Mono and stereo are kept; 5.1 sound with its 6 channels is mixed down to 2 by the resampler.
    const int channels = std::clamp(audio_.decoder->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&enc->ch_layout, channels);
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->bit_rate = VideoExport::kAudioBitRate;
    // One tick is one sample, which is what lets audioPts_ be a plain count of samples.
    enc->time_base = {1, rate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(enc, encoder, nullptr);
    if (rc < 0) return fail("cannot open the AAC encoder: " + errorText(rc));
    audio_.outStream = avformat_new_stream(output_.get(), nullptr);
    if (!audio_.outStream || avcodec_parameters_from_context(audio_.outStream->codecpar, enc) < 0)
        return fail("cannot add the sound stream");
    audio_.outStream->time_base = enc->time_base;

    // The resampler needs a real layout. Where the decoder knows only the number of channels, the
    // default layout for that number stands in, with at least one channel.
    AVChannelLayout inLayout;
    if (audio_.decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio_.decoder->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, std::max(1, audio_.decoder->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &audio_.decoder->ch_layout);
    SwrContext* swr = nullptr;
    rc = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, rate, &inLayout, audio_.decoder->sample_fmt,
                             audio_.decoder->sample_rate, 0, nullptr);
    // The resampler has its own copy of the layout by now, so this one is released before any of
    // the returns below.
    av_channel_layout_uninit(&inLayout);
    swr_.reset(swr);
    if (rc < 0 || swr_init(swr) < 0) return fail("cannot resample the sound");
    // The encoder's frame_size is known only after avcodec_open2; an encoder that takes any size
    // reports 0, and 1024 is used. This is just the starting size, as the FIFO grows when more is
    // written.
    fifo_.reset(av_audio_fifo_alloc(enc->sample_fmt, channels, std::max(enc->frame_size, 1024)));
    if (!fifo_) return fail("out of memory");
    return true;
}

// Sends one frame and writes every packet the encoder has ready, which may be none or several. A
// null frame tells the encoder that no more will come, and the loop then runs until it has given
// up all it held.
bool Converter::encode(Track& track, AVFrame* frame) {
    int rc = avcodec_send_frame(track.encoder.get(), frame);
    if (rc < 0 && rc != AVERROR_EOF) return fail("encoding failed: " + errorText(rc));
    Packet packet(av_packet_alloc());
    while ((rc = avcodec_receive_packet(track.encoder.get(), packet.get())) >= 0) {
        // With an encoder ticking at 1/30 s and a stream at 1/15360 s, the time stamp 3 becomes
        // 1536. Without this the pictures would run at the wrong speed.
        av_packet_rescale_ts(packet.get(), track.encoder->time_base, track.outStream->time_base);
        packet->stream_index = track.outStream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next round. The
        // muxer may hold it back until it can order sound and picture by time.
        rc = av_interleaved_write_frame(output_.get(), packet.get());
        if (rc < 0) return fail("cannot write: " + errorText(rc));
    }
    // EAGAIN means the encoder wants another frame first, EOF that it is empty after a flush; both
    // are the normal end of the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return fail("encoding failed: " + errorText(rc));
    return true;
}

bool Converter::onVideoFrame(AVFrame* frame) {
    AVCodecContext* enc = video_.encoder.get();
    // A new buffer for each picture: the encoder may keep a reference to it after the call, so
    // writing the next picture into the same one could change a picture not yet encoded.
    Frame scaled(av_frame_alloc());
    scaled->format = enc->pix_fmt;
    scaled->width = enc->width;
    scaled->height = enc->height;
    if (av_frame_get_buffer(scaled.get(), 0) < 0) return fail("out of memory");
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, scaled->data, scaled->linesize);
    int64_t pts = frame->best_effort_timestamp;
    // From the stream's clock to the encoder's: with 1/90000 s and 1/30 s, 3000 becomes 1. A
    // picture at 4000 also rounds to 1, so the step below moves it on to 2, since the encoder and
    // the muxer need rising time stamps.
    pts = pts == AV_NOPTS_VALUE ? lastVideoPts_ + 1 : av_rescale_q(pts, video_.inStream->time_base, enc->time_base);
    // Frames closer together than the output's frame time would share a time stamp.
    if (lastVideoPts_ != AV_NOPTS_VALUE && pts <= lastVideoPts_) pts = lastVideoPts_ + 1;
    lastVideoPts_ = pts;
    scaled->pts = pts;
    return encode(video_, scaled.get());
}

// Cuts the sound into frames of the encoder's size. With 1024 to a frame, 2500 samples give two
// frames, and 452 wait for more sound. With `flush` they go out as a short frame, which the AAC
// encoder accepts only as its last, so flush belongs at the end of the movie.
bool Converter::drainAudioFifo(bool flush) {
    AVCodecContext* enc = audio_.encoder.get();
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        Frame frame(av_frame_alloc());
        frame->nb_samples = count;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("out of memory");
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), count) < count)
            return fail("sound buffer underrun");
        // Sound is timed by counting, not by the input's time stamps: at 48000 Hz the second frame
        // gets 1024, about 21 ms. The first sample is at 0.
        frame->pts = audioPts_;
        audioPts_ += count;
        if (!encode(audio_, frame.get())) return false;
    }
    return true;
}

// Resamples one decoded frame into the FIFO and encodes what makes up full frames. A null frame
// fetches the samples the resampler still holds back.
bool Converter::onAudioFrame(AVFrame* frame) {
    AVCodecContext* enc = audio_.encoder.get();
    // An upper limit that includes samples held from earlier calls; swr_convert may return fewer,
    // so only `converted` of them are written on.
    const int capacity = swr_get_out_samples(swr_.get(), frame ? frame->nb_samples : 0);
    if (capacity <= 0) return true;
    uint8_t** samples = nullptr;
    if (av_samples_alloc_array_and_samples(&samples, nullptr, enc->ch_layout.nb_channels, capacity, enc->sample_fmt,
                                           0) < 0)
        return fail("out of memory");
    int converted = swr_convert(swr_.get(), samples, capacity, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                frame ? frame->nb_samples : 0);
    bool ok = converted >= 0;
    if (ok && converted > 0)
        ok = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(samples), converted) == converted;
    // The samples lie in one block that starts at samples[0], and the array of pointers is a
    // second one. The block goes first, because its address is read from the array.
    av_freep(&samples[0]);
    av_freep(&samples);
    if (!ok) return fail("cannot convert the sound");
    return drainAudioFifo(false);
}

// Gives one packet to the track's decoder and passes on every frame that comes out. A null packet
// asks for the frames still held, such as those kept back for reordering.
bool Converter::decode(Track& track, const AVPacket* packet) {
    // Each call takes frames until the decoder asks for more, so there is room for the next packet
    // here.
    int rc = avcodec_send_packet(track.decoder.get(), packet);
    // A damaged packet (the last one of a file cut short) is left out, as players do.
    if (rc == AVERROR_INVALIDDATA) return true;
    if (rc < 0 && rc != AVERROR_EOF) return fail("decoding failed: " + errorText(rc));
    Frame frame(av_frame_alloc());
    while ((rc = avcodec_receive_frame(track.decoder.get(), frame.get())) >= 0) {
        // The address of the track tells which of the two it is; both handlers are done with the
        // frame when they return, so it can be reused.
        bool ok = &track == &video_ ? onVideoFrame(frame.get()) : onAudioFrame(frame.get());
        av_frame_unref(frame.get());
        if (!ok) return false;
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return fail("decoding failed: " + errorText(rc));
    return true;
}

bool Converter::run(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                    std::string* error) {
    error_ = error;
    input_ = openInput(inputPath, error);
    if (!input_) return false;
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", outputPath.c_str()) < 0 || !raw)
        return fail("cannot make an MP4 file");
    output_.reset(raw);
    // Both streams have to exist before the header is written, as the muxer takes no new ones
    // afterwards. Setting up first also means that a movie that cannot be converted fails before
    // the output file is opened.
    if (!setUpVideo() || !setUpAudio()) return false;

    int rc = avio_open(&output_->pb, outputPath.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("cannot create " + outputPath.string() + ": " + errorText(rc));
    AVDictionary* options = nullptr;
    // Has the trailer step move the MP4 index to the front of the file, so that playing can begin
    // before the whole file has arrived.
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(output_.get(), &options);
    av_dict_free(&options);
    if (rc < 0) return fail("cannot write the MP4 header: " + errorText(rc));

    Packet packet(av_packet_alloc());
    // The loop ends at the end of the file and at a read error alike. Packets of streams other
    // than the two chosen are dropped.
    while ((rc = av_read_frame(input_.get(), packet.get())) >= 0) {
        bool ok = true;
        if (video_.decoder && packet->stream_index == video_.inputIndex) ok = decode(video_, packet.get());
        else if (audio_.decoder && packet->stream_index == audio_.inputIndex) ok = decode(audio_, packet.get());
        av_packet_unref(packet.get());
        if (!ok) return false;
    }
    // A file cut short (a copy that stopped, a phone's recording cut off) is converted as
    // far as it goes, as the player plays it.
    if (video_.decoder && (!decode(video_, nullptr) || !encode(video_, nullptr))) return false;
    // The order follows the sound's path: decoder, resampler, FIFO, encoder. Each stage hands its
    // rest to the next one, so emptying a later stage first would lose the last moments of the
    // sound.
    if (audio_.decoder) {
        if (!decode(audio_, nullptr) || !onAudioFrame(nullptr) || !drainAudioFifo(true) || !encode(audio_, nullptr))
            return false;
    }
    // Checked after the flush, since a very short movie may give its first frame only there. With
    // a picture track at least one picture must have come; without one, at least one sample.
    if (video_.decoder ? lastVideoPts_ == AV_NOPTS_VALUE : audioPts_ == 0) return fail("the movie has nothing to show");
    // Writes the index of all samples; without it players cannot open an MP4 file of this kind.
    rc = av_write_trailer(output_.get());
    if (rc < 0) return fail("cannot finish the MP4 file: " + errorText(rc));
    return true;
}

}  // namespace

namespace ffmpeg {

// Opens the file and looks for a picture or sound stream with a decoder. Nothing is decoded, and
// the encoders are not looked at, so the export can still fail.
bool supportsMediumQuality(const std::filesystem::path& input) {
    Input context = openInput(input, nullptr);
    if (!context) return false;
    const AVCodec* decoder = nullptr;
    if (av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0) >= 0 && decoder) return true;
    return av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0) >= 0 && decoder;
}

bool exportMediumQualityMP4(const std::filesystem::path& input, const std::filesystem::path& output,
                            std::string* error) {
    bool ok = false;
    {
        Converter converter;
        ok = converter.run(input, output, error);
    }  // the output file is closed here
    if (!ok) {
        // Takes the error so that remove does not throw, and the reason already in `error` stands.
        // Nothing may have been created yet, which is no error for remove.
        std::error_code ec;
        std::filesystem::remove(output, ec);
    }
    return ok;
}

// Empty when libavcodec has no encoder for either format.
std::string videoEncoderName() {
    const AVCodec* encoder = videoEncoder();
    return encoder ? encoder->name : "";
}

}  // namespace ffmpeg

}  // namespace platform
