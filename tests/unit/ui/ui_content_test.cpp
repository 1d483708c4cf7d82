// Malformed UI content is refused with one line naming the file, the object and the field.
#include "engine/content/Content.h"
#include "framework/common_ui/CommonUiComponents.h"
#include "framework/common_ui/SettingsMenu.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

TEST_F(UiTest, BadButtonBindingsAndFieldsAreContentErrors) {
    // Both registrations come before the first template, so that component types such as Button
    // and RateOffer are known when the JSON is built.
    RegisterUiBasics();
    RegisterCommonUiComponents();
    struct Case {
        const char* json;
        const char* expected;
    };
    // The expected texts are fragments searched for within the error line, so a case lists only
    // the part it cares about. The index in onClick[0] is the position in the list. A missing arg
    // and an arg of the wrong type give different messages.
    const Case cases[] = {
        {R"({"name": "Menu", "components": [{"type": "Button", "onClick": [{"call": "WinMenu.Nope"}]}]})",
         "object Menu: field Button.onClick[0]: no UI handler named \"WinMenu.Nope\""},
        {R"({"name": "Star", "components": [{"type": "Button", "onClick": [{"call": "RateOffer.OnStarClicked"}]}]})",
         "field Button.onClick[0]: \"RateOffer.OnStarClicked\" needs an integer arg"},
        {R"({"name": "Star", "components": [{"type": "Button", "onClick": [{"call": "RateOffer.OnStarClicked", "arg": "two"}]}]})",
         "arg must be an integer"},
        {R"({"name": "B", "components": [{"type": "Button", "onClick": "WinMenu.OnNextPressed"}]})",
         "field Button.onClick: expected a list"},
        {R"({"name": "T", "components": [{"type": "Text", "fontSize": 0}]})",
         "field Text.fontSize: must be above 0"},
        {R"({"name": "I", "components": [{"type": "Image", "imageType": "Round"}]})",
         "field Image.imageType: unknown value \"Round\""},
        {R"({"name": "R", "components": [{"type": "RawImage", "uvRect": [0, 0, 1]}]})",
         "field RawImage.uvRect: expected [x, y, width, height]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The path is passed along with the JSON, which lets the error name a file although none
        // is read here.
        Template t{"UI/Test", "content/Resources/UI/Test.json", Json::parse(c.json)};
        try {
            Instantiate(t, canvasObject);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "built without an error";
        } catch (const ContentError& e) {
            EXPECT_NE(e.Line().find("content/Resources/UI/Test.json"), std::string::npos);
            EXPECT_NE(e.Line().find(c.expected), std::string::npos) << e.Line();
        }
    }
    // Nothing of a refused copy is left behind.
    EXPECT_EQ(canvasObject->ChildCount(), 0u);

    // A good binding calls the handler on the nearest object that has it.
    Template good{"UI/Good", "Good.json", Json::parse(R"({"name": "Offer", "components": [
        {"type": "UiRect", "size": [500, 500]}, {"type": "RateOffer"}],
        "children": [{"name": "Star", "components": [{"type": "UiRect", "size": [80, 80]},
            {"type": "Image"}, {"type": "Button", "onClick": [{"call": "RateOffer.OnStarClicked", "arg": 3}]}]}]})")};
    // RateOffer sits on the parent and the button on its child Star, so the call has to find its
    // handler further up the tree.
    SceneObject* offer = Instantiate(good, canvasObject);
    auto* rate = offer->GetComponent<RateOffer>();
    Tap(CentreOf(offer->FindOrNull("Star")));
    // The arg counts stars from zero and the rating from one, so 3 selects a rating of 4.
    EXPECT_EQ(rate->selectedRating, 4);
}
