#pragma once

// The show as a web-friendly MP4 (H.264 yuv420p and AAC) made by ffmpeg.
// The frames go to ffmpeg's input as they are drawn; the sound waits in a
// WAV file beside them and is joined to the video when the show has ended,
// so that ffmpeg never has to read two live streams in step.

#include "Frame_Sink.h"
#include "Wav_Sound.h"
#include "Y4m_Video.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class Mp4_Video : public Frame_Sink {
public:
    // How long ffmpeg may leave its input unread, or its output unchanged,
    // before it is taken for hung.
    static constexpr int Default_Write_Timeout_Ms = 60000;

    // Fails at once when ffmpeg is missing or the path cannot be written.
    Mp4_Video(std::string path, int scale, int write_timeout_ms = Default_Write_Timeout_Ms);
    // Unfinished: ffmpeg is stopped and the work folder removed; the path is
    // left as it was.
    ~Mp4_Video() override;
    void frame(const Shown_Frame& frame) override;
    // Ends the video and joins the sound to it in the work folder.
    void finish() override;
    void commit() override;

private:
    void start_encoder(int scale);
    // Closes ffmpeg's input and returns its exit code; with kill, ends it at
    // once instead.
    int stop_encoder(bool kill = false);
    // ffmpeg's exit code; throws when it hangs over its output, a file of the
    // work folder, or a stop signal comes.
    int wait_for(pid_t ffmpeg, const char* output);
    [[noreturn]] void ffmpeg_failed(int messages_fd, int code);
    void write_video(const std::function<void()>& write);

    std::string m_path;
    std::string m_work_directory;
    int m_write_timeout_ms;
    int m_encoder_messages = -1;
    int m_join_messages = -1;
    std::FILE* m_pipe = nullptr;
    pid_t m_encoder = -1;
    std::unique_ptr<Y4m_Video> m_video;
    std::unique_ptr<Wav_Sound> m_sound;
};
