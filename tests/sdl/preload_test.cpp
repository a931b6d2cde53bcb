// The pictures decoded ahead of the game's asking: what Images/preload.txt names.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "GameFixture.h"
#include "SdlTestSupport.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/SdlResources.h"

namespace {
std::string Name(std::string path) {
    if (path.rfind("Images/", 0) == 0) path.erase(0, 7);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.resize(path.size() - 4);
    return path;
}
}  // namespace

// The list is the first screen's pictures, largest first, so the slowest decode starts first;
// a picture added to or dropped from the first screen fails here until the list says so too.
TEST_F(GameFixture, PreloadListIsWhatTheFirstFrameDraws) {
    Launch();
    DrawList list;
    BuildDrawList(tp->scene, list);
    std::set<std::pair<int, std::string>> drawn;  // (-pixels, name)
    for (const DrawCmd& c : list.cmds)
        if (c.sprite && c.color.a > 0) drawn.insert({-c.sprite->width * c.sprite->height, Name(c.sprite->path)});
    std::vector<std::string> expected;
    for (const auto& [px, name] : drawn)
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) expected.push_back(name);

    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/assets/Images/preload.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> listed = SdlResources::ParsePreload(text.str());
    std::string want;
    for (const std::string& n : expected) want += n + "\n";
    EXPECT_EQ(listed, expected) << "assets/Images/preload.txt should list:\n" << want;
}

TEST(PreloadFile, NamesInOrderWithoutCommentsOrBlanks) {
    EXPECT_EQ(SdlResources::ParsePreload("# header\nbg\n\n  pattern   # the tile\r\nline_1 line_2\n"),
              (std::vector<std::string>{"bg", "pattern", "line_1", "line_2"}));
}
