#pragma once
#include <functional>
#include <string>

#include "platform/Math.h"
#include "platform/scene/Graphics.h"

class SceneObject;
class Text;

// The simulated networks' screens, drawn as house ads in the program's own look (its frame,
// buttons and font, set by the program), placed inside the device's safe area.
namespace houseads {

// What the house ads are made of: pictures and a font by resource path, and the advertised
// program's words. Empty until the program sets it.
struct Look {
    std::string font;
    std::string panel, icon, primaryButton, secondaryButton, serviceButton, closeButton, tag;
    std::string name;         // the advertised program, as its ads spell it
    std::string tagline;      // under the name on a full-screen ad
    std::string pitch;        // the full-screen ad's line
    std::string bannerPitch;  // the banner's line
    std::string consentText;  // the consent form's question
    std::string serviceName;  // under the game service's screen titles
    // The screens' own words in the player's language ({0}, {1}: a number or a day).
    struct Words {
        std::string consentTitle = "YOUR PRIVACY", decline = "DECLINE", accept = "ACCEPT";
        std::string play = "PLAY", playFree = "PLAY FREE", ad = "AD", rewardedAd = "REWARDED AD";
        std::string closeIn = "Close in {0}", rewardIn = "Reward in {0} s", rewardEarned = "Reward earned";
        std::string signInTitle = "SIGN IN", signIn = "Sign In", cancel = "Cancel", close = "Close";
        std::string leaderboardTitle = "LEADERBOARD", achievementsTitle = "ACHIEVEMENTS", you = "You";
        std::string unlockedOn = "Unlocked on {0}", locked = "Locked", unlockedCount = "{0} of {1} unlocked";
        std::string videoAd = "VIDEO AD", skip = "SKIP", closeVideo = "CLOSE", videoEndsIn = "Video ends in {0} s";
    } words;
};
// A pattern of Words with its {0} and {1} filled in.
std::string Filled(std::string pattern, const std::string& first, const std::string& second = "");
void SetLook(Look look);
const Look& look();

struct Area {
    float cx = 0, cy = 0, w = 0, h = 0;
    float Top() const { return cy + h * 0.5f; }
    float Bottom() const { return cy - h * 0.5f; }
    float Left() const { return cx - w * 0.5f; }
    float Right() const { return cx + w * 0.5f; }
};

// Canvas units per screen pixel, from the camera and the screen.
float UnitsPerPixel();
// The safe area in canvas units, relative to the screen's centre.
Area SafeArea();

SceneObject* AddImage(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos,
                      Color color = Color(1, 1, 1, 1), Image::Type type = Image::Type::Sliced);
Text* AddLabel(SceneObject* parent, const std::string& name, const std::string& text, int fontSize, Color color,
               Vec2 box, Vec3 pos, Align anchor = Align::MiddleCenter, bool outline = false);
// A button with the picture `sprite` and an optional caption.
SceneObject* AddButton(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos,
                       std::function<void()> onClick, const std::string& caption = "");
// The full-screen backing of an overlay: takes every press meant for the game below.
void AddBacking(SceneObject* overlay, Color color);
// The advertised game: framed panel with its icon, name and tagline, and a PLAY button that
// raises `onClick`.
SceneObject* AddCreative(SceneObject* parent, Area area, std::function<void()> onClick);

}  // namespace houseads
