/*
 * Builds the red warning strip and its text, converting the safe area from screen pixels to the
 * scene's units, whose origin is the middle of the view.
 */
#include "app/shell/SaveNotice.h"

#include "Scripts/Game.h"
#include "Scripts/Translation.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"

namespace {
// The short reason the player reads: the store's text up to its details.
std::string ShortReason(const std::string& problem) {
    // Cuts at the first " (" and then at the first ": "; "disk full: x (y)" becomes "disk full".
    // Without either mark the text stays whole.
    std::string s = problem.substr(0, problem.find(" ("));
    return s.substr(0, s.find(": "));
}
}  // namespace

SceneObject* ShowSaveNotice(const ScreenInfo& sc, float h, const std::string& problem) {
    // The view is 2 * h units high. With h 640 and a height of 1920, a safe area ending at pixel
    // 1830 has its top at 1830 * 2/3 - 640 = 580.
    const float unit = 2 * h / static_cast<float>(sc.height);
    const float top = (sc.safeY + sc.safeHeight) * unit - h;
    const float width = sc.safeWidth * unit;
    SceneObject* notice = Game::CreateImage("Save Notice", "", Vec2(width, 44), Color(0.55f, 0.05f, 0.05f, 0.85f));
    notice->SetLocalPosition(Vec3((sc.safeX + sc.safeWidth / 2) * unit - h * sc.width / sc.height, top - 24, 0));
    notice->Get<Image>()->hitTarget = false;
    SceneObject* label = Game::CreateLabel("Save Notice Text", Game::COMMON_FONT,
                                           Fill(Tr("Progress cannot be saved: {0}"), {ShortReason(problem)}), 22,
                                           Color(1, 1, 1, 1), Vec2(width - 16, 40));
    label->AttachTo(notice, Keep::Local);
    label->SetLocalPosition(Vec3(0, 0, 0));
    // The reason is shown literally, even if it contains markup characters.
    label->Get<Text>()->SetRichText(false);
    return notice;
}
