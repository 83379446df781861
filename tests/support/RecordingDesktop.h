// A Desktop that records what the program shows, opens, asks and plays.
#pragma once

#include "core/Desktop.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class RecordingDesktop : public Desktop {
public:
    void showMessage(const QString& text) override { messages << text; }
    void openInBrowser(const std::string& address) override
    {
        // An address that isWebAddress turns down is dropped without a trace, so a test recognises
        // a refused address by `opened` staying empty.
        if (isWebAddress(address))
            opened.push_back(address);
    }
    QString askSaveFile(const QString& folder, const QString& fileName) override
    {
        askedFolders << folder;
        askedNames << fileName;
        return saveAnswer;
    }
    void playSound(Sound sound) override { sounds.push_back(sound); }

    [[nodiscard]] int clickSounds() const
    {
        int n = 0;
        // Each comparison adds 0 or 1, so other sounds in the record do not count.
        for (Sound s : sounds)
            n += s == Sound::Click;
        return n;
    }
    // Empties the records only. saveAnswer is the test's own setting and stays, so a later save
    // dialog still gets the same answer.
    void clear()
    {
        messages.clear();
        opened.clear();
        sounds.clear();
        askedFolders.clear();
        askedNames.clear();
    }

    QStringList messages;
    std::vector<std::string> opened;
    std::vector<Sound> sounds;
    QStringList askedFolders;
    QStringList askedNames;
    QString saveAnswer; // what the save dialog answers; empty = cancelled
};
