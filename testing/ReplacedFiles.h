// Counts the whole-file writes in one folder as the kernel saw them: every
// writer puts a file in place by renaming a finished temporary over it, so
// each rename into the folder is one write of the file and its syncs. The
// temporary's side of each rename is watched too: the kernel merges an event
// into an unread one just like it, and renames onto one name alternate with
// those of temporaries of different names.
#pragma once

#include <climits>
#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

class ReplacedFiles {
public:
    explicit ReplacedFiles(const std::string& folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplacedFiles()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

    bool IsWatching() const { return m_fd >= 0; }

    // The renames onto name since the last call; the events are queued when
    // the rename returns, so nothing is waited for.
    int Take(const std::string& name)
    {
        int count = 0;
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name == event->name)
                    ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int m_fd = -1;
};
