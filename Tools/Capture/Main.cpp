// zizo-capture: the show rendered offline to video, sound and stills; see
// Capture_Usage for the command line.

#include "Bands.h"
#include "Capture_Options.h"
#include "Contact_Sheet.h"
#include "Flash_Report.h"
#include "Gentle_Filter.h"
#include "Data_Folder.h"
#include "Hash_Record.h"
#include "Mp4_Video.h"
#include "Output_File.h"
#include "Progress_Meter.h"
#include "Show_Capture.h"
#include "Show_Position.h"
#include "Span_Check.h"
#include "Still_Pictures.h"
#include "Stop_Signal.h"
#include "Vector_Path.h"
#include "Wav_Sound.h"
#include "Y4m_Video.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// The outputs are named from where the program was started; the show then
// runs inside its data directory, as the demo does.
std::string Absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

// The video written as it is drawn and put in place when the show has ended.
class Y4m_File : public Frame_Sink {
public:
    Y4m_File(const std::string& path, int scale) : m_file(path), m_video(m_file.stream(), path, scale) {}
    void frame(const Shown_Frame& frame) override { m_video.frame(frame); }
    void finish() override {
        m_video.finish();
        m_file.close();
    }
    void commit() override { m_file.commit(); }

private:
    Output_File m_file;
    Y4m_Video m_video;
};

// The record, a few hundred kilobytes for the whole show, kept in memory
// and written when the show has ended.
class Hash_File : public Frame_Sink {
public:
    explicit Hash_File(const std::string& path) : m_file(path), m_record(m_text) {}
    void frame(const Shown_Frame& frame) override { m_record.frame(frame); }
    void finish() override {
        m_record.finish();
        const std::string text = m_text.str();
        if (std::fwrite(text.data(), 1, text.size(), m_file.stream()) != text.size())
            throw std::runtime_error("cannot write " + m_file.path() + ": " + std::strerror(errno));
        m_file.close();
    }
    void commit() override { m_file.commit(); }

private:
    Output_File m_file;
    std::ostringstream m_text;
    Hash_Record m_record;
};

struct Output {
    std::string name; // for the user; "" for what leaves no file
    std::unique_ptr<Frame_Sink> sink;
    bool finished = false;
};

void Start_Outputs(const Capture_Options& options, std::vector<Output>& outputs) {
    if (!options.y4m.empty())
        outputs.push_back({options.y4m, std::make_unique<Y4m_File>(options.y4m, options.scale)});
    if (!options.wav.empty())
        outputs.push_back({options.wav, std::make_unique<Wav_Sound>(options.wav)});
    if (!options.stills.empty()) {
        std::vector<Still_Request> stills = options.stills;
        for (Still_Request& still : stills)
            still.path = (std::filesystem::path(options.still_directory) / still.path).lexically_normal().string();
        std::string name = stills.size() == 1 ? stills.front().path
                                              : "the " + std::to_string(stills.size()) + " stills";
        for (Still_Request& still : stills)
            still.path = Absolute(still.path);
        outputs.push_back({name, std::make_unique<Still_Pictures>(std::move(stills))});
    }
    if (!options.sheet.empty())
        outputs.push_back({options.sheet, std::make_unique<Contact_Sheet>(Absolute(options.sheet))});
    if (!options.mp4.empty())
        outputs.push_back({options.mp4, std::make_unique<Mp4_Video>(Absolute(options.mp4), options.scale)});
    if (!options.hashes.empty())
        outputs.push_back({options.hashes, std::make_unique<Hash_File>(options.hashes)});
    if (!options.flashes.empty())
        outputs.push_back({options.flashes, std::make_unique<Flash_Report>(options.flashes, stderr)});
    outputs.push_back(
        {"", std::make_unique<Progress_Meter>(stderr, ::isatty(STDERR_FILENO) != 0, options.frames)});
}

void Play(const Capture_Options& options, std::vector<Output>& outputs) {
    if (::chdir(options.data_directory.c_str()) != 0)
        throw std::runtime_error("cannot enter " + options.data_directory + ": " + std::strerror(errno));

    Bands::Set_Band_Threads(options.jobs);
    Capture_Settings settings;
    settings.frames_per_second = options.frames_per_second;
    settings.frame_limit = options.frames;
    if (options.from) {
        settings.from = Show_Position{options.from_order, options.from_row};
        std::fprintf(stderr, "zizo-capture: fast-forward to %d:%02d\n", options.from_order, options.from_row);
    }
    // The gentle mode starts with the first frame written, as the player's
    // starts with the first frame it shows.
    Platform::Gentle_Filter gentle(options.frames_per_second);
    std::vector<uint8_t> calmed;
    int code = Capture_Show(settings, [&](const Shown_Frame& frame) {
        if (Stop_Signal() != 0)
            throw std::runtime_error("stopped");
        Shown_Frame shown = frame;
        if (options.gentle && !frame.fast_forward) {
            calmed.assign(frame.pixels, frame.pixels + size_t(frame.pitch) * size_t(frame.height));
            gentle.frame(calmed.data(), frame.width, frame.height, frame.pitch);
            shown.pixels = calmed.data();
        }
        // The progress meter sees the fast-forward too.
        for (Output& output : outputs)
            if (!frame.fast_forward || output.name.empty())
                output.sink->frame(shown);
    });
    if (code != 0)
        throw std::runtime_error("the show stopped with exit code " + std::to_string(code));
    // Every output that can be finished is: one failure loses no other.
    std::exception_ptr failure;
    std::vector<Output*> ready;
    for (Output& output : outputs) {
        try {
            output.sink->finish();
            ready.push_back(&output);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // A stop signal that comes while the outputs are finished, however long
    // ffmpeg takes, still leaves nothing; past here, the run is done.
    if (Stop_Signal() != 0)
        throw std::runtime_error("stopped");
    for (Output* output : ready) {
        try {
            output->sink->commit();
            output->finished = true;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// One line: what went wrong, then which outputs were left unwritten (an
// unfinished file is removed; a file of that name from before is kept).
int Capture(const Capture_Options& options) {
    std::vector<Output> outputs;
    std::string reason;
    try {
        Start_Outputs(options, outputs);
        Play(options, outputs);
        return 0;
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
        reason = "stopped by an unknown failure";
    }
    const int signal = Stop_Signal();
    if (signal != 0)
        reason = std::string("stopped by ") + Stop_Signal_Name(signal);
    std::string unwritten;
    for (const Output& output : outputs)
        if (!output.finished && !output.name.empty())
            unwritten += (unwritten.empty() ? "" : ", ") + output.name;
    if (!unwritten.empty())
        reason += "; not written: " + unwritten;
    std::fprintf(stderr, "zizo-capture: %s\n", reason.c_str());
    return signal != 0 ? 128 + signal : 1;
}

}

int main(int argc, char** argv) {
    // A stopped ffmpeg must show up as a failed write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    Catch_Stop_Signals();
    try {
        Capture_Options options = Parse_Capture_Options(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(Capture_Usage, stdout);
            return 0;
        }
        // A vector path the processor lacks is refused before any work.
        Chosen_Vector_Path();
        options.data_directory = Find_Data_Folder(options.data_directory, Installed_Data_Folder).string();
        Check_Span_In_Show(options);
        return Capture(options);
    } catch (const Usage_Error& error) {
        std::fprintf(stderr, "zizo-capture: %s\n", error.what());
        return 2;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zizo-capture: %s\n", failure.what());
    }
    return 1;
}
