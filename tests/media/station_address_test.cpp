#include <gtest/gtest.h>

#include "media/public_address.h"
#include "media/station_playlist.h"

using media::readStationPlaylist;
using Kind = media::StationPlaylist::Kind;

namespace {

constexpr const char* kAddress = "http://radio.example:8000/lists/station.pls?id=7";

std::vector<std::string> streams(const std::string& text) {
    return readStationPlaylist(text, true, kAddress).streams;
}

}  // namespace

TEST(StationPlaylist, ReadsM3uAndPlsEntriesInOrder) {
    EXPECT_EQ(streams("#EXTM3U\r\n#EXTINF:-1,Radio\r\nhttp://a/1.mp3\r\n\r\nHTTPS://b/2\n"),
              (std::vector<std::string>{"http://a/1.mp3", "HTTPS://b/2"}));
    EXPECT_EQ(streams("\xEF\xBB\xBF[Playlist]\nNumberOfEntries=2\nFile1=http://a/1\n"
                      "Title1=One\nfile2 = mms://b/2\n"),
              (std::vector<std::string>{"http://a/1", "mms://b/2"}));
    // Relative entries stay on the playlist's server.
    EXPECT_EQ(streams("tone.mp3\n../up.ogg\n"),
              (std::vector<std::string>{"http://radio.example:8000/lists/tone.mp3",
                                        "http://radio.example:8000/lists/../up.ogg"}));
    std::string many;
    for (int i = 0; i < 100; ++i) many += "http://a/" + std::to_string(i) + "\n";
    EXPECT_EQ(streams(many).size(), media::kPlaylistStreams);
}

TEST(StationPlaylist, RefusesWhatNoStationMayName) {
    for (const char* text :
         {"/etc/passwd\n", "file:///etc/passwd\n", "[playlist]\nFile1=C:\\x\n", "\\\\share\\x\n",
          "smb://host/x\nfile:/etc/passwd\n", "httpx://a/\nhttp:/a\n"}) {
        const auto playlist = readStationPlaylist(text, true, kAddress);
        EXPECT_EQ(playlist.kind, Kind::NoStreams) << text;
        EXPECT_TRUE(playlist.streams.empty()) << text;
    }
}

TEST(StationPlaylist, KnowsTextPastTheBoundAndBytesThatAreNoPlaylist) {
    EXPECT_EQ(readStationPlaylist("#EXTM3U\na\na\na\n", false, kAddress).kind, Kind::TooLarge);
    EXPECT_EQ(readStationPlaylist(std::string("ID3\x03\x00", 5), true, kAddress).kind,
              Kind::NotAPlaylist);
    EXPECT_EQ(readStationPlaylist(std::string("\xFF\xFB\x90\x00", 4), false, kAddress).kind,
              Kind::NotAPlaylist);
    EXPECT_EQ(readStationPlaylist("#EXTM3U\n# nothing\n", true, kAddress).kind, Kind::NotAPlaylist);
}

TEST(PublicAddress, LeavesOutCredentialsAndTokens) {
    EXPECT_EQ(media::publicAddress("http://user:secret@radio.example:8000/live?token=abc#x"),
              "http://radio.example:8000/live");
    EXPECT_EQ(media::publicAddress("https://radio.example/a@b/live"),
              "https://radio.example/a@b/live");
    EXPECT_EQ(media::publicAddress("mms://radio.example/live"), "mms://radio.example/live");
}
