/*
 * Runs the skin shop: rows of skins by kind, a button that buys or equips, an ad that pays gems,
 * and a turning 3D preview. Rows are built once at creation, while the preview stage lives only
 * from OnShow to OnHide or destruction. The chosen skin's id is the shared state: Select, the buy
 * button and the ad change it or the player's gems and then call Refresh, which rewrites the texts
 * and button from the skin manager and ends by updating the preview. Nothing about ownership is
 * cached here.
 */
#include "game/SkinsMenu.h"

#include <cmath>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiRect.h"
#include "framework/common_ui/MenuCommon.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/Analytics.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/DSceneObject.h"
#include "framework/progression/SkinManager.h"
#include "game/GameSkins.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
// Set by OnShow and kept after OnHide, so a non-null pointer alone doesn't mean the shop is open;
// IsOpen also tests open_.
SkinsMenu* openMenu = nullptr;

const engine::Color ENABLED{0.24f, 0.76f, 0.42f, 1}, DISABLED{0.36f, 0.39f, 0.46f, 1};

// The preview stands far above the street, beyond the far clip of the level's camera, and
// its own camera sees only that far: neither draws the other's things.
const Vec3 STAGE{0, 300, 0};
// Must reach past the backdrop: the car's camera stands at z 11 and the backdrop at z -12, 23
// units away.
constexpr float STAGE_FAR_CLIP = 60;
constexpr float TURN_DEGREES_PER_SECOND = 40;

struct Framing {
    float distance;  // from the model's middle
    float middle;    // the model's middle above its feet
    float above;     // the camera above the middle: the model is seen a little from above
};
// Any kind other than paint gets the villain's framing, matching the two-way choices in
// ShowOnStage; a third kind of model needs a change in both places.
Framing FramingOf(const std::string& kind) {
    return kind == GameSkins::PAINT_KIND ? Framing{11.0f, 0.7f, 2.0f} : Framing{7.5f, 0.95f, 1.2f};
}
// The window between the shop's top bar and its panel, in the screen's -1..1 heights: the
// camera tilts down past the model until the model stands there.
constexpr float WINDOW_MIDDLE = 0.477f;

// Null when no skin manager runs, so callers test it before use.
SkinManager* Skins() {
    return SkinManager::instance;
}

// The worn state is tested first, so a skin both owned and worn reads EQUIPPED.
std::string PriceText(const SkinManager& m, const SkinCatalogue::Skin& s) {
    if (m.IsEquipped(s.id)) return "EQUIPPED";
    if (m.IsOwned(s.id)) return "OWNED";
    return std::to_string(s.price) + " GEMS";
}
}  // namespace

bool SkinsMenu::IsOpen() {
    return openMenu && openMenu->open_;
}

void SkinsMenu::OnCreated() {
    BuildRows();
}

// Clears the shared pointer only if it is still this menu's, so that destroying one menu can't
// unset another shown since.
void SkinsMenu::OnDestroyed() {
    if (openMenu == this) openMenu = nullptr;
    DropStage();
}

// Rows are named after kind ids and entries after skin ids, because Refresh finds them again by
// the path Panel/Rows/<kind>/List/<skin>. Renaming either here would leave prices and selection
// marks unset.
void SkinsMenu::BuildRows() {
    SceneObject* rows = Obj()->FindOrNull("Panel/Rows");
    if (!rows) {
        engine::ReportFatalContentError("SkinsMenu: the layout has no child \"Panel/Rows\"");
        return;
    }
    SkinManager* m = Skins();
    if (!m) return;
    const SkinCatalogue& c = m->Catalogue();
    const auto rowTemplate = engine::Resources::LoadTemplate(ROW_TEMPLATE);
    const auto entryTemplate = engine::Resources::LoadTemplate(ENTRY_TEMPLATE);
    for (size_t k = 0; k < c.kinds.size(); ++k) {
        SceneObject* row = engine::Instantiate(*rowTemplate, rows);
        row->SetName(c.kinds[k].id);
        // Rows stack downward by their own height: at a height of 100, the third row (k = 2) sits
        // at -200.
        if (auto* rect = row->GetComponent<engine::UiRect>())
            rect->SetAnchoredPosition({0, -rect->sizeDelta.y * static_cast<float>(k)});
        UiUtil::SetText(row, "Title", c.kinds[k].title);
        SceneObject* list = row->FindOrNull("List");
        std::vector<const SkinCatalogue::Skin*> skins;
        for (const auto& s : c.skins)
            if (s.kind == c.kinds[k].id) skins.push_back(&s);
        // Entries are centred on the list: three skins stand at -1, 0 and 1 times ENTRY_SPACING,
        // four at -1.5, -0.5, 0.5 and 1.5.
        for (size_t i = 0; i < skins.size(); ++i) {
            SceneObject* e = engine::Instantiate(*entryTemplate, list);
            e->SetName(skins[i]->id);
            if (auto* rect = e->GetComponent<engine::UiRect>())
                rect->SetAnchoredPosition(
                    {ENTRY_SPACING * (static_cast<float>(i) - (skins.size() - 1) / 2.0f), 0});
            UiUtil::SetText(e, "Name", skins[i]->title);
            if (auto* swatch = UiUtil::ImageAt(e, "Swatch")) swatch->color = skins[i]->color;
            // The click listener outlives this function, so it holds a Ref it can test and its own
            // copy of the id, not a pointer into the local list.
            engine::Ref<SkinsMenu> self(this);
            const std::string id = skins[i]->id;
            if (auto* b = e->GetComponent<engine::Button>())
                b->onClick.AddListener([self, id] {
                    if (self) self->Select(id);
                });
        }
    }
}

// The order matters: Refresh ends in ShowOnStage, which needs both the selection and the stage to
// be there already.
void SkinsMenu::OnShow() {
    openMenu = this;
    open_ = true;
    adPending_ = false;
    // The shop opens on what the first kind wears.
    SkinManager* m = Skins();
    // With no skin worn the selection stays empty, and Refresh then shows a disabled button
    // without text.
    selected_.clear();
    if (m && !m->Catalogue().kinds.empty())
        if (const auto* worn = m->Equipped(m->Catalogue().kinds.front().id)) selected_ = worn->id;
    BuildStage();
    Refresh();
}

void SkinsMenu::OnHide() {
    open_ = false;
    DropStage();
}

// Back takes the same path as the close button, and returns true even if the shop is already
// closed.
bool SkinsMenu::HandleBackButton() {
    OnCloseClicked();
    return true;
}

// Only asks the UI manager to hide the menu; open_ falls later, in OnHide. Once it has, further
// clicks do nothing.
void SkinsMenu::OnCloseClicked() {
    if (!open_) return;
    if (auto* ui = UiManagerBase::main.Get()) ui->Invoke("HideSkinsMenu");
}

// Choosing a skin previews it without buying or wearing it. An unknown id is logged and leaves the
// earlier selection in place.
void SkinsMenu::Select(const std::string& id) {
    SkinManager* m = Skins();
    if (!m || !m->Catalogue().Find(id)) {
        engine::Log::Error("SkinsMenu: no skin \"" + id + "\" in the catalogue");
        return;
    }
    selected_ = id;
    Refresh();
}

// One button serves both steps: an owned skin is equipped, any other is bought. Refresh runs
// whatever the outcome, so the texts follow what the manager now holds.
void SkinsMenu::OnBuyClicked() {
    SkinManager* m = Skins();
    if (!m || selected_.empty()) return;
    if (m->IsOwned(selected_))
        m->Equip(selected_);
    else
        m->Buy(selected_);  // refused without gems enough: the button says how many
    Refresh();
}

void SkinsMenu::OnExtraGemsClicked() {
    SkinManager* m = Skins();
    if (!m || adPending_) return;
    // Set before the ad is requested, so a callback that runs at once inside the call can still
    // clear it. Until one of the two callbacks does, or the shop is shown again, further clicks
    // are ignored.
    adPending_ = true;
    engine::Ref<SkinsMenu> self(this);
    // Copied now, so the reward callback needs neither the skin manager nor the menu.
    const int32_t gems = m->Catalogue().extraGems;
    MenuLinks::ShowRewardedAd(
        EXTRA_GEMS_ZONE,
        [self, gems] {
            // The ad was watched: the gems are the player's even if the shop closed meanwhile.
            MenuCommon::AddGems(gems);
            Analytics::OnEarnGems(gems, Analytics::GemSource::AD);
            if (!self) return;
            self->adPending_ = false;
            MenuLinks::AddGemParticles(
                UiUtil::PositionOf(self->Obj()->FindOrNull("Panel/ExtraGemsButton")),
                EXTRA_GEMS_PARTICLES);
            self->Refresh();
        },
        [self] {
            if (self) self->adPending_ = false;
        });
}

void SkinsMenu::Refresh() {
    SkinManager* m = Skins();
    if (!m) return;
    const SkinCatalogue& c = m->Catalogue();
    for (const auto& s : c.skins) {
        SceneObject* e = Obj()->FindOrNull("Panel/Rows/" + s.kind + "/List/" + s.id);
        // A skin whose kind isn't among the catalogue's kinds got no row, so it has no entry to
        // update.
        if (!e) continue;
        UiUtil::SetText(e, "Price", PriceText(*m, s));
        UiUtil::SetActive(e, "Selected", s.id == selected_);
    }
    // Built by appending: g++ 12 warns falsely on "+" + std::to_string(...) in release.
    std::string extra = "+";
    extra += std::to_string(c.extraGems);
    extra += " GEMS";
    UiUtil::SetText(Obj(), "Panel/ExtraGemsButton/Text", extra);
    const SkinCatalogue::Skin* s = c.Find(selected_);
    UiUtil::SetText(Obj(), "Panel/Selected", s ? s->title : "");
    std::string action;
    // The first matching case wins, and only EQUIP and BUY enable the button. For a skin priced 50
    // with 20 gems missing it reads "NEED 20 MORE" and stays disabled; with none missing it reads
    // "BUY 50".
    bool can = false;
    if (s && m->IsEquipped(s->id)) {
        action = "EQUIPPED";
    } else if (s && m->IsOwned(s->id)) {
        action = "EQUIP";
        can = true;
    } else if (s && m->MissingGems(s->id) > 0) {
        action = "NEED " + std::to_string(m->MissingGems(s->id)) + " MORE";
    } else if (s) {
        action = "BUY " + std::to_string(s->price);
        can = true;
    }
    SceneObject* buy = Obj()->FindOrNull("Panel/BuyButton");
    UiUtil::SetText(buy, "Text", action);
    if (auto* b = buy ? buy->GetComponent<engine::Button>() : nullptr) b->interactable = can;
    if (auto* img = buy ? buy->GetComponent<engine::Image>() : nullptr)
        img->color = can ? ENABLED : DISABLED;
    ShowOnStage();
}

// Does nothing if a stage already stands. The model is left to ShowOnStage, since it depends on
// the selected kind.
void SkinsMenu::BuildStage() {
    if (stage_) return;
    SceneObject* stage = SceneObject::Create("SkinPreview");
    stage->SetPosition(STAGE);
    stage_ = stage;
    SceneObject* cam = SceneObject::Create("Camera", stage);
    auto* c = cam->AddComponent<engine::Camera>();
    // Not the main camera, so settings meant for that one, such as the street's sky, don't land
    // here.
    c->isMain = false;
    c->depth = 10;
    c->farClip = STAGE_FAR_CLIP;
    camera_ = cam;
    // A backdrop behind the model fills the window with one colour instead of the street.
    SceneObject* back = SceneObject::Create("Backdrop", stage);
    auto* br = back->AddComponent<engine::MeshRenderer>();
    br->SetMesh("cube");
    br->EditMaterial().shader = "unlit";
    br->SetColor({0.13f, 0.18f, 0.3f, 1});
    br->castShadows = false;
    back->SetLocalPosition({0, 0, -12});
    back->SetLocalScale({80, 80, 0.2f});
    SceneObject* floor = SceneObject::Create("Floor", stage);
    auto* fr = floor->AddComponent<engine::MeshRenderer>();
    fr->SetMesh("disc");
    fr->SetColor({0.3f, 0.36f, 0.5f, 1});
    fr->castShadows = false;
    floor->SetLocalScale({5, 1, 5});
    stagedKind_.clear();
}

// The model is rebuilt only when the kind changes or none stands yet. Another skin of the same
// kind just repaints it, so it keeps its turn.
void SkinsMenu::ShowOnStage() {
    SkinManager* m = Skins();
    if (!stage_ || !m) return;
    const SkinCatalogue::Skin* s = m->Catalogue().Find(selected_);
    if (!s) return;
    if (stagedKind_ != s->kind || !model_) {
        if (model_) Utils::DSceneObject::DestroySafe(model_.Get());
        SceneObject* o = nullptr;
        if (s->kind == GameSkins::PAINT_KIND) {
            o = engine::Instantiate(*engine::Resources::LoadTemplate("Pool/Car"), stage_.Get());
        } else {
            o = SceneObject::Create("Villain", stage_.Get());
            auto* r = o->AddComponent<engine::MeshRenderer>();
            r->SetMesh("villain");
            r->outline = {1, 0.86f, 0.25f, 1};
            r->outlineWidth = 0.04f;
        }
        o->SetLocalPosition({0, 0, 0});
        model_ = o;
        stagedKind_ = s->kind;
        const Framing f = FramingOf(s->kind);
        // The camera looks along -z at the model from in front of it.
        const float halfFov = camera_->GetComponent<engine::Camera>()->fieldOfView / 2;
        // Two angles add up: the first aims at the model's middle, the second tilts further down
        // so the model rises to the window. For the car with a 60 degree field of view, that is
        // about 10.3 + 15.4 = 25.7 degrees.
        const float tilt =
            std::atan2(f.above, f.distance) * engine::RAD2DEG +
            std::atan(WINDOW_MIDDLE * std::tan(halfFov * engine::DEG2RAD)) * engine::RAD2DEG;
        camera_->SetLocalPosition({0, f.middle + f.above, f.distance});
        // The half turn makes the camera face back along -z, toward the model and the backdrop
        // behind it.
        camera_->SetLocalRotation(engine::Quat::Euler(tilt, 180, 0));
    }
    if (s->kind == GameSkins::PAINT_KIND)
        GameSkins::PaintCar(model_.Get(), s->color);
    else
        GameSkins::PaintVillain(model_.Get(), s->color);
}

void SkinsMenu::OnFrame() {
    if (!model_) return;
    // A slow turn on the real clock shows every side of the model.
    const float step = TURN_DEGREES_PER_SECOND * engine::Time::UnscaledDeltaTime();
    // Multiplying on the right turns the model about its own upright axis; at 40 degrees a second
    // a full turn takes nine seconds.
    model_->SetLocalRotation(model_->LocalRotation() * engine::Quat::Euler(0, step, 0));
}

// The camera and model are children of the stage, so only the stage is destroyed explicitly. The
// emptied Refs stop OnFrame from turning the model and let the next BuildStage start afresh; a
// second call finds nothing to destroy.
void SkinsMenu::DropStage() {
    if (stage_) Utils::DSceneObject::DestroySafe(stage_.Get());
    stage_.Reset();
    model_.Reset();
    camera_.Reset();
    stagedKind_.clear();
}
