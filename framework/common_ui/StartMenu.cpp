/*
 * Builds and animates the start menu with its bar of bottom buttons. The button list comes from
 * CommonUi's config, while the template for each kind comes from this menu's own config asset. The
 * first show fills the bar; each show then refreshes badges and locks against the current level
 * and starts the routine that slides the bar in. Hiding stops the routines and slides the bar out.
 * Button presses go on to UiManagerBase, SocialManager or the rate page, and a tap on the overlay
 * raises the Start event.
 */
#include "framework/common_ui/StartMenu.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "framework/common_ui/CommonUi.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/SocialManager.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/DSceneObject.h"
#include "framework/core/Utils/OS.h"
#include "framework/progression/OfferManager.h"

void StartMenuConfig::Read(engine::FieldReader& r) {
    r.Optional("rateButtonTemplate", rateButtonTemplate);
    r.Optional("challengesButtonTemplate", challengesButtonTemplate);
    r.Optional("skinsButtonTemplate", skinsButtonTemplate);
    r.Optional("idleButtonTemplate", idleButtonTemplate);
    r.Optional("rouletteButtonTemplate", rouletteButtonTemplate);
    r.Optional("rewardButtonTemplate", rewardButtonTemplate);
}

void StartMenu::ReadBottomButtons(engine::FieldReader& r, const char* field,
                                  BottomButtonList& out) {
    // A missing field leaves the caller's list as it was; a present one replaces it whole, so an
    // empty array gives no buttons.
    if (!r.Has(field)) return;
    const engine::Json& list = r.Raw(field);
    if (!list.is_array()) r.Fail(field, "expected a list of {\"type\": ..., \"lockLevel\": ...}");
    out.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // Names the entry in error messages: the second entry of a field "buttons" becomes
        // "buttons[1]".
        std::string item = std::string(field) + "[" + std::to_string(i) + "]";
        if (!list[i].is_object()) r.Fail(item.c_str(), "expected an object");
        // No field prefix: "type" is this entry's own field here, not a component's name.
        engine::FieldReader er(list[i], r.File(), r.ObjectPath() + "/" + item, nullptr);
        BottomButtonData d;
        er.OptionalEnum("type", d.type,
                        {{"RATE", BottomButton::RATE},
                         {"CHALLENGE", BottomButton::CHALLENGE},
                         {"SKINS", BottomButton::SKINS},
                         {"IDLE", BottomButton::IDLE},
                         {"ROULETTE", BottomButton::ROULETTE},
                         {"REWARD", BottomButton::REWARD}});
        // An entry may leave out either field; it then stays RATE, or lock level 0.
        er.Optional("lockLevel", d.lockLevel);
        out.push_back(d);
    }
}

void StartMenu::Read(engine::FieldReader& r) {
    r.Optional("config", configAsset);
    try {
        config = LoadMenuConfig<StartMenuConfig>(configAsset);
    } catch (const engine::ContentError& e) {
        // The asset's error is reported again as a failure of this "config" field, so the message
        // also leads to the layout that named the asset.
        r.Fail("config", e.Line());
    }
}

void StartMenu::OnCreated() {
    UiElement::OnCreated();
    // Called only for its check: a layout without "ButtonsBar" fails here, when it is built, and
    // not at the first show.
    Bar();
}

engine::SceneObject* StartMenu::Bar() const {
    return Obj()->Find("ButtonsBar");
}

const StartMenu::BottomButtonList& StartMenu::Buttons() const {
    return CommonUi::Config().startMenuBottomButtons;
}

void StartMenu::OnShow(const UiData& data) {
    float delay = UiUtil::FloatFrom(data);
    // OnHide may have stopped GoToRatePageInMarket before it cleared this flag; without the reset
    // the rate button would stay dead.
    rateInProgress = false;
    if (!buttonsBarCreated) {
        CreateButtonsBar();
        buttonsBarCreated = true;
    }
    // Redone on each show, because the level and the challenge state may have changed since the
    // bar was created.
    InitBottomButtonsNotifications();
    InitBottomButtonsLocks();
    StartRoutine(ShowButtonsOnStart(delay));
    if (CommonUi::Config().hasStartOverlay) Obj()->Find("StartOverlay")->SetActive(true);
}

void StartMenu::OnHide() {
    // A pending slide-in or rate request is cancelled.
    StopAllRoutines();
    AnimateButtonsBar(false, false);
}

// Empties the bar between its end pieces and fills it from the list. With children L, A, B, R the
// loop removes index 1 twice and leaves L, R. It ends only because DestroySafe takes the child out
// of the bar at once. Entry i is then moved to index i + 1, which keeps R last.
void StartMenu::CreateButtonsBar() {
    engine::SceneObject* bar = Bar();
    // The two end pieces stay.
    while (bar->ChildCount() > 2) Utils::DSceneObject::DestroySafe(bar->GetChild(1));
    const auto& buttons = Buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        std::string path = GetBottomButtonTemplate(buttons[i].type);
        if (path.empty()) {
            engine::Log::Error("StartMenu: no template for bottom button " +
                               std::to_string(static_cast<int>(buttons[i].type)));
            continue;
        }
        try {
            engine::SceneObject* b =
                engine::Instantiate(*engine::Resources::LoadTemplate(path), bar);
            UiUtil::SetSiblingIndex(b, i + 1);
            SetButtonCallback(b, buttons[i].type);
        } catch (const engine::ContentError& e) {
            engine::Log::Error(e.Line());
        }
    }
}

std::string StartMenu::GetBottomButtonTemplate(BottomButton type) const {
    switch (type) {
        case BottomButton::RATE:
            return config.rateButtonTemplate;
        case BottomButton::CHALLENGE:
            return config.challengesButtonTemplate;
        case BottomButton::SKINS:
            return config.skinsButtonTemplate;
        case BottomButton::IDLE:
            return config.idleButtonTemplate;
        case BottomButton::ROULETTE:
            return config.rouletteButtonTemplate;
        case BottomButton::REWARD:
            return config.rewardButtonTemplate;
    }
    return "";
}

void StartMenu::SetButtonCallback(engine::SceneObject* b, BottomButton type) {
    auto* button = b ? b->GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    // Clearing first means that a second call for the same button cannot make one press act twice.
    button->onClick.RemoveAllListeners();
    switch (type) {
        case BottomButton::RATE:
            button->onClick.AddListener([this] { OnRateButtonPressed(); });
            break;
        case BottomButton::CHALLENGE:
            button->onClick.AddListener([this] { OnChallengesButtonPressed(); });
            break;
        case BottomButton::SKINS:
            button->onClick.AddListener([this] { OnSkinsButtonPressed(); });
            break;
        case BottomButton::IDLE:
        case BottomButton::ROULETTE:
        case BottomButton::REWARD:
            break;
    }
}

bool StartMenu::IsBottomButtonLocked(size_t index) const {
    const auto& buttons = Buttons();
    // With lockLevel 5 the button is locked on level 4 and open on level 5. An index past the list
    // counts as open.
    return index < buttons.size() && MenuLinks::CommonLevelNumber() < buttons[index].lockLevel;
}

int StartMenu::GetNotificationsCount(BottomButton type) const {
    if (type == BottomButton::CHALLENGE)
        return MenuLinks::ShouldShowChallengesNotification() ? 1 : 0;
    return 0;
}

void StartMenu::InitBottomButtonsNotifications() {
    engine::SceneObject* bar = Bar();
    const auto& buttons = Buttons();
    // Child 0 is an end piece, so entry i is looked for at child i + 1; the second condition keeps
    // that index inside the bar.
    for (size_t i = 0; i < buttons.size() && i + 1 < bar->ChildCount(); ++i) {
        engine::SceneObject* n = bar->GetChild(i + 1)->FindOrNull("Notifications");
        if (!n) continue;
        int k = static_cast<int>(n->ChildCount());
        int count = IsBottomButtonLocked(i) ? 0 : GetNotificationsCount(buttons[i].type);
        // Capped by the badges the template has. With k = 3 and count = 1, j = 0 switches child 2
        // on, and children 1 and 0 go off.
        int shown = std::min(count, k);
        // Badges are switched on from the last one backwards.
        for (int j = 0; j < k; ++j)
            n->GetChild(static_cast<size_t>(k - 1 - j))->SetActive(j < shown);
    }
}

void StartMenu::InitBottomButtonsLocks() {
    engine::SceneObject* bar = Bar();
    const auto& buttons = Buttons();
    for (size_t i = 0; i < buttons.size() && i + 1 < bar->ChildCount(); ++i) {
        engine::SceneObject* b = bar->GetChild(i + 1);
        // The two groups of children are always set to opposite states, and a name the template
        // lacks is skipped.
        bool locked = IsBottomButtonLocked(i);
        for (const char* name : {"Base", "Text", "Icon", "Shine"})
            if (auto* c = b->FindOrNull(name)) c->SetActive(!locked);
        for (const char* name : {"LockedBase", "LockIcon", "LockText"})
            if (auto* c = b->FindOrNull(name)) c->SetActive(locked);
        if (locked)
            if (auto* t = UiUtil::TextAt(b, "LockText"))
                t->SetText("Level " + std::to_string(buttons[i].lockLevel));
        if (auto* button = b->GetComponent<engine::Button>()) button->interactable = !locked;
    }
}

bool StartMenu::CanShowBottomButtons() const {
    return MenuLinks::CommonLevelNumber() >= CommonUi::Config().startMenuMinLevel &&
           !Buttons().empty();
}

engine::Routine StartMenu::ShowButtonsOnStart(float delay) {
    // With a delay the bar first jumps out of sight, so it cannot be seen waiting in its layout
    // position.
    if (delay > 0) {
        AnimateButtonsBar(false, true);
        co_await engine::RealSeconds(delay);
    }
    bool can = CanShowBottomButtons();
    // If the bar may show, it slides in; if not, it is put at the hidden position at once, without
    // a slide.
    AnimateButtonsBar(can, !can);
}

void StartMenu::AnimateButtonsBar(bool show, bool force) {
    engine::SceneObject* bar = Bar();
    auto* rect = bar ? bar->GetComponent<engine::UiRect>() : nullptr;
    if (!rect) return;
    // -1 means not measured yet. The resting height is taken from the layout on the first call,
    // before anything here has moved the bar. Without banner ads the bar rests at 0 and
    // "BottomBar" is switched off.
    if (buttonsBarInitialY == -1) {
        buttonsBarInitialY = rect->AnchoredPosition().y;
        if (!MenuLinks::AreAdsEnabled() || !MenuLinks::AreBannerAdsEnabled()) {
            buttonsBarInitialY = 0;
            Obj()->Find("BottomBar")->SetActive(false);
        }
        buttonsBarHeight = rect->Size().y;
    }
    // A bar resting at 100 with height 150 hides at 100 - 150 - 50 = -100.
    float hiddenY = buttonsBarInitialY - buttonsBarHeight - BAR_HIDE_OFFSET;
    // The tween's callbacks hold this reference and not the raw pointer, because a slide may still
    // be running when the bar is destroyed.
    engine::Ref<engine::UiRect> ref(rect);
    auto moveTo = [&](float y, engine::Ease ease) {
        engine::Tweens::To<float>(
            rect, [ref] { return ref ? ref->AnchoredPosition().y : 0.0f; },
            [ref](float v) {
                if (ref) ref->SetAnchoredPosition({ref->AnchoredPosition().x, v});
            },
            y, BAR_SLIDE_DURATION)
            .SetEase(ease)
            .SetUnscaled();
    };
    auto setY = [&](float y) { rect->SetAnchoredPosition({rect->AnchoredPosition().x, y}); };
    if (force) {
        // A slide still running would overwrite the position set here.
        engine::Tweens::Kill(rect);
        setY(show ? buttonsBarInitialY : hiddenY);
    } else if (!show) {
        engine::Tweens::Kill(rect);
        moveTo(hiddenY, engine::Ease::InQuad);
    } else {
        engine::Tweens::Kill(rect);
        // Showing starts from the hidden position even if the bar was halfway, while hiding starts
        // from wherever the bar is.
        setY(hiddenY);
        moveTo(buttonsBarInitialY, engine::Ease::OutQuad);
    }
}

void StartMenu::OnSettingsButtonPressed() {
    if (auto* m = UiManagerBase::main.Get()) m->Invoke("ShowSettingsMenu");
}

void StartMenu::OnChallengesButtonPressed() {
    if (auto* m = UiManagerBase::main.Get()) m->Invoke("ShowChallengesMenu");
}

void StartMenu::OnRateButtonPressed() {
    if (!rateInProgress) StartRoutine(GoToRatePageInMarket());
}

engine::Routine StartMenu::GoToRatePageInMarket() {
    // Set until the page has been opened, so repeated taps during RATE_DELAY open it once.
    rateInProgress = true;
    co_await engine::Seconds(RATE_DELAY);
    Utils::OS::OpenRatePage();
    rateInProgress = false;
}

void StartMenu::OnSkinsButtonPressed() {
    if (auto* m = UiManagerBase::main.Get()) m->Invoke("ShowSkinsMenu");
}

void StartMenu::OnShareButtonPressed() {
    if (SocialManager::instance)
        SocialManager::instance->ShareSimple();
    else
        engine::Log::Warning("Sharing is not available");
}

void StartMenu::OnInstagramButtonClicked() {
    if (SocialManager::instance)
        SocialManager::instance->OpenInstagram(nullptr);
    else
        engine::Log::Warning("Instagram is not available");
    if (OfferManager::instance) OfferManager::instance->OnInstagramOfferAccepted();
}

void StartMenuBottomButton::UpdateColor() {
    // The outline is the base colour lightened by 0.35 per channel and capped at 1: 0.2, 0.5, 0.9
    // becomes 0.55, 0.85, 1. Adding 1 to the alpha makes the outline opaque.
    engine::Color s = App::GetSignatureColor();
    if (auto* base = UiUtil::ImageAt(Obj(), "Base")) base->color = s;
    if (auto* outline = UiUtil::ImageAt(Obj(), "Outline"))
        outline->color = {std::min(s.r + 0.35f, 1.0f), std::min(s.g + 0.35f, 1.0f),
                          std::min(s.b + 0.35f, 1.0f), std::min(s.a + 1.0f, 1.0f)};
}

void StartOverlay::OnClick() {
    EventManager::instance->Call<Events::Progression::Start>();
}
