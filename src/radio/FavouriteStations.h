// The listener's own stations, kept in radio.ini beside the program in the order they
// were added. Each keeps the name and address it had when it was added, whatever the
// station tables say later. Every text is GBK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FavouriteStation {
    std::string name;
    std::string address;
};

class FavouriteStations {
public:
    explicit FavouriteStations(std::string path);

    // False (and no stations) when the file is missing or cannot be read.
    bool load();
    // Atomic. Refuses to overwrite a file that exists but could not be read.
    [[nodiscard]] bool save() const;

    // In the order they were added.
    [[nodiscard]] const std::vector<FavouriteStation>& stations() const { return m_stations; }
    // A station is known by its address.
    [[nodiscard]] bool contains(std::string_view address) const;
    // Puts the station last; false when it has no address or is kept already.
    bool add(FavouriteStation station);
    // False when no station has that address.
    bool remove(std::string_view address);

private:
    std::string m_path;
    std::vector<FavouriteStation> m_stations;
    bool m_fileUnreadable = false;
};
