// What the listener has heard, book by book: the episode and position reached, the
// speed and skips chosen for the book, and when it was last heard. Kept in
// history.ini beside the program, newest book first, at most MaxBooks books.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HistoryRecord {
    std::string bookPageAddress; // the key: CurrentBook.bookPageAddress, GBK bytes
    std::string title; // GBK
    std::string coverAddress; // GBK
    int episodeIndex = 0; // the play-list row reached (EpisodeIndex)
    std::string episodeName; // GBK, that row's title
    double position = 0; // seconds into that episode, media time
    double speed = 1.0; // one of ListeningSpeeds
    int introSkip = 0; // seconds skipped at the start of every episode
    int outroSkip = 0; // seconds skipped before the end of every episode
    std::int64_t lastHeard = 0; // seconds since the epoch
};

// The speeds a book can be heard at, slowest first.
inline constexpr double ListeningSpeeds[] = { 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5 };
[[nodiscard]] bool isListeningSpeed(double speed);

class ListeningHistory {
public:
    static constexpr std::size_t MaxBooks = 200;

    explicit ListeningHistory(std::string path);

    // False (and no records) when the file is missing or cannot be read.
    bool load();
    // Atomic. Refuses to overwrite a file that exists but could not be read, so a
    // history the program failed to read is not lost by its next save.
    [[nodiscard]] bool save() const;

    // Newest first.
    [[nodiscard]] const std::vector<HistoryRecord>& records() const { return m_records; }
    [[nodiscard]] const HistoryRecord* find(std::string_view bookPageAddress) const;
    // Replaces the book's record (if any) and puts it first; drops the oldest past
    // MaxBooks. A record without a book page address is not kept.
    void remember(HistoryRecord record);
    void forget(std::string_view bookPageAddress);

    // The speed for a book without a record (1.0 until one is chosen).
    [[nodiscard]] double defaultSpeed() const { return m_defaultSpeed; }
    // A speed that is not one of ListeningSpeeds is ignored.
    void setDefaultSpeed(double speed);

    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::vector<HistoryRecord> m_records;
    double m_defaultSpeed = 1.0;
    bool m_fileUnreadable = false;
};
