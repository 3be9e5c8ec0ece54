/*
 * Opens an input under limits set as library options: one allowed protocol and a list of allowed
 * readers. OpenLocalInput turns away special files first, then builds the limits and the address
 * and hands both to the library. After a failed opening, RefusedReferenceReader probes the file
 * again to tell whether a reference-following reader was the cause.
 */
#include "engine/transcode/local_input.h"

#include "engine/transcode/staged_output.h"

#include <cstring>

#include "base/file_kind.h"

namespace velmora {
namespace {

// Every reader of this build except those that follow references. Built at each use: capture
// devices join the list when a "-grab" first asks for them.
std::string ReaderWhitelist()
{
    std::string names;
    void* iterator = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
        if (FollowsReferences(format->name))
            continue;
        if (!names.empty())
            names += ',';
        names += format->name;  // "matroska,webm" lists both of its names
    }
    return names;
}

}  // namespace

std::string SpecialFileKind(const std::string& name)
{
    switch (KindOfFile(LocalPathOf(name))) {
    case FileKind::kNamedPipe: return "a named pipe";
    case FileKind::kSocket: return "a socket";
    case FileKind::kDevice: return "a device";
    default: return {};
    }
}

bool FollowsReferences(const char* readerName)
{
    static const char* const kNames[] = {"concat", "dash", "hls", "imf", "sdp", "rtp", "rtsp", "sap"};
    // Names are compared whole, so an entry must equal the reader's full name, commas included.
    for (const char* name : kNames)
        if (std::strcmp(readerName, name) == 0)
            return true;
    return false;
}

std::string InputUrlFor(const std::string& name, const AVInputFormat* forcedFormat)
{
    const std::string local = LocalPathOf(name);
    // Such a reader opens its source itself, so its name is not a path and gets no "file:" prefix.
    const bool device = forcedFormat != nullptr && (forcedFormat->flags & AVFMT_NOFILE);
    return local.empty() || device ? name : "file:" + local;
}

void LimitToLocalReading(AVDictionary** options, const std::string& name)
{
    av_dict_set(options, "protocol_whitelist", LocalPathOf(name).empty() ? "pipe" : "file", 0);
    // The dictionary copies the string, so the temporary list may die here.
    av_dict_set(options, "format_whitelist", ReaderWhitelist().c_str(), 0);
}

InputFilePtr OpenLocalInput(const std::string& name, int* rc)
{
    if (!SpecialFileKind(name).empty()) {
        if (rc)
            *rc = AVERROR(EINVAL);
        return nullptr;
    }
    AVDictionary* options = nullptr;
    LimitToLocalReading(&options, name);
    AVFormatContext* opened = nullptr;
    const int result = avformat_open_input(&opened, InputUrlFor(name, nullptr).c_str(), nullptr, &options);
    // The library leaves the entries it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (rc)
        *rc = result;
    return InputFilePtr(result < 0 ? nullptr : opened);
}

const AVInputFormat* RefusedReferenceReader(const std::string& name, const AVInputFormat* forcedFormat)
{
    const AVInputFormat* reader = forcedFormat;
    const std::string local = LocalPathOf(name);
    if (reader == nullptr && !local.empty()) {
        AVIOContext* io = nullptr;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const std::string url = "file:" + local;
        const int opened = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
        av_dict_free(&options);
        if (opened >= 0) {
            // Probing applies no reader whitelist, so it can name a reader the opening refused. If
            // nothing matches, `reader` stays null and so does the result.
            av_probe_input_buffer2(io, &reader, url.c_str(), nullptr, 0, 0);
            avio_closep(&io);
        }
    }
    return reader != nullptr && FollowsReferences(reader->name) ? reader : nullptr;
}

}  // namespace velmora
