/*
 * Turns the local transforms and anchored rectangles of UI objects into screen pixel frames, and
 * from those derives the draw list, pointer hits, visibility tests and a text dump. A frame starts
 * at the topmost UiRoot and passes down through ChildFrame, one parent at a time. Single-object
 * queries climb the parent chain afresh on each call, while the draw list comes from a flattened
 * node list kept between calls. That list is checked first, then refreshed in place or remade, and
 * only then turned into items. The kept list and the walk stack are static, so this code belongs
 * to one thread.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/ui/UiControls.h"
#include "engine/ui/UiParticles.h"
#include "engine/ui/UiRect.h"

namespace engine {

// Measures both edges from the pivot, which sits at `origin`. With origin 100, pivot 0.5, size 40
// and scale 2 the edges are 60 and 140; with scale -2 they swap, and min and fabs give the same x
// 60, width 80. Rotation is not applied here; draw items carry it separately.
PixelRect UiFrame::Rect() const {
    float x0 = origin.x - pivot.x * size.x * scale.x;
    float x1 = origin.x + (1 - pivot.x) * size.x * scale.x;
    float y0 = origin.y - pivot.y * size.y * scale.y;
    float y1 = origin.y + (1 - pivot.y) * size.y * scale.y;
    return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

// Undoes the scale and the pivot offset of Rect(), but not rotation. An axis scaled to zero has no
// inverse, so it yields the pivot's coordinate instead of dividing by zero.
Vec2 UiFrame::ToLocal(Vec2 p) const {
    float sx = scale.x == 0 ? 0 : (p.x - origin.x) / scale.x;
    float sy = scale.y == 0 ? 0 : (p.y - origin.y) / scale.y;
    return {sx + pivot.x * size.x, sy + pivot.y * size.y};
}

// Each root found on the way up replaces the one before, so the highest wins and a nested root
// never starts a frame of its own. Whether a root is enabled is not considered.
const UiRoot* TopUiRootOf(const SceneObject* o) {
    const UiRoot* top = nullptr;
    for (; o; o = o->GetParent())
        if (auto* r = FindUiPart<UiRoot>(o)) top = r;
    return top;
}

namespace {

// The root object's own transform and UiRect play no part: its frame is the whole screen, with the
// default centre pivot at the screen's middle. Dividing by the scale gives the size in UI units,
// so 1080 pixels at factor 1.5 are 720 units wide. The factor must not be zero.
UiFrame RootFrame(const UiRoot& root) {
    float w = UiScreen::Width(), h = UiScreen::Height();
    float s = root.ScaleFactor(w, h);
    UiFrame f;
    f.origin = {w * 0.5f, h * 0.5f};
    f.scale = {s, s};
    f.size = {w / s, h / s};
    return f;
}

// The UI parts of one object, found in one pass over its components (the first live one of
// each kind, as FindUiPart finds it).
struct UiParts {
    // Borrowed pointers, null where the object has no such part. Enabled state is not looked at
    // here, so users of a part test IsEnabled() themselves where it matters.
    UiRoot* root = nullptr;
    OpacityGroup* group = nullptr;
    UiRect* rect = nullptr;
    Image* image = nullptr;
    RawImage* raw = nullptr;
    Text* text = nullptr;
    ParticleSystem* particles = nullptr;
    UiParts() = default;
    explicit UiParts(const SceneObject* o) {
        for (const auto& c : o->Components()) {
            Component* k = c.get();
            if (k->kindTag == 0 || k->IsDestroyed()) continue;
            Keep(root, k);
            Keep(group, k);
            Keep(rect, k);
            Keep(image, k);
            Keep(raw, k);
            Keep(text, k);
            Keep(particles, k);
        }
    }

private:
    template <class T>
    static void Keep(T*& slot, Component* c) {
        // The first match keeps the slot. The tag check is what makes the static_cast valid, so a
        // kKind value must belong to one component class and its subclasses.
        if (!slot && c->kindTag == T::kKind) slot = static_cast<T*>(c);
    }
};

// Both the one-off queries and the kept list lay out through here, which keeps their results in
// agreement. The child's own scale goes into its frame's scale but not into its size or position.
UiFrame ChildFrame(const UiFrame& parent, const SceneObject* child, const UiRect* r) {
    // These values stand for an object without a UiRect: anchors at the parent's corners and no
    // size change, so it fills the parent.
    Vec2 aMin{0, 0}, aMax{1, 1}, pivot{0.5f, 0.5f}, delta{0, 0};
    if (r) {
        aMin = r->anchorMin;
        aMax = r->anchorMax;
        pivot = r->pivot;
        delta = r->sizeDelta;
    }
    Vec3 lp = child->LocalPosition();
    Vec3 ls = child->LocalScale();
    UiFrame f;
    // Stretched anchors take their share of the parent and add sizeDelta: anchors 0 to 1 in a
    // parent 200 wide with a delta of -20 give 180. When both anchors coincide the share is zero
    // and sizeDelta is the whole size.
    f.size = {(aMax.x - aMin.x) * parent.size.x + delta.x,
              (aMax.y - aMin.y) * parent.size.y + delta.y};
    f.pivot = pivot;
    // The parent's lower-left corner measured from the parent's pivot, because the parent's origin
    // is its pivot and not its corner.
    Vec2 pmin{-parent.pivot.x * parent.size.x, -parent.pivot.y * parent.size.y};
    // The child's pivot in parent units, again from the parent's pivot. In a parent 200 wide with
    // a centred pivot, anchors at 1 and a local x of -30 give -100 + 200 - 30 = 70, which is 30
    // units inside the right edge.
    Vec2 at{pmin.x + (aMin.x + (aMax.x - aMin.x) * pivot.x) * parent.size.x + lp.x,
            pmin.y + (aMin.y + (aMax.y - aMin.y) * pivot.y) * parent.size.y + lp.y};
    f.origin = {parent.origin.x + parent.scale.x * at.x, parent.origin.y + parent.scale.y * at.y};
    f.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
    f.rotation = parent.rotation + ZAngle(child);
    return f;
}

UiFrame ChildFrame(const UiFrame& parent, const SceneObject* child) {
    return ChildFrame(parent, child, FindUiPart<UiRect>(child));
}

bool RootDrawn(const UiRoot* r) {
    return r->IsEnabled() && r->uiCameraOn && r->Obj()->ActiveInHierarchy();
}

}  // namespace

// On failure `out` is left untouched. For the root's own object the chain is empty and the result
// is the root frame itself.
bool ComputeUiFrame(const SceneObject* o, UiFrame& out) {
    const UiRoot* top = TopUiRootOf(o);
    if (!top) return false;
    std::vector<const SceneObject*> chain;
    // The loop is sure to end at the root's object, because the root was found by climbing this
    // same chain.
    for (const SceneObject* p = o; p != top->Obj(); p = p->GetParent()) chain.push_back(p);
    UiFrame f = RootFrame(*top);
    // The chain was gathered from the object upward, so it is read backwards: each frame needs its
    // parent's frame first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = ChildFrame(f, *it);
    out = f;
    return true;
}

PixelRect ScreenRectOf(const SceneObject* o) {
    UiFrame f;
    if (!ComputeUiFrame(o, f)) return {};
    return f.Rect();
}

// A disabled group is passed over as if its alpha were 1. The colour alpha of the object's own
// image or text is not part of the product.
float EffectiveOpacity(const SceneObject* o) {
    float a = 1;
    for (; o; o = o->GetParent())
        if (auto* g = FindUiPart<OpacityGroup>(o); g && g->IsEnabled()) a *= g->alpha;
    return a;
}

bool IsShownOnScreen(const SceneObject* o) {
    if (!o || !o->ActiveInHierarchy()) return false;
    const UiRoot* top = nullptr;
    for (const SceneObject* p = o; p; p = p->GetParent())
        if (auto* r = FindUiPart<UiRoot>(p)) {
            // One disabled root anywhere above hides the object, whereas uiCameraOn is asked only
            // of the topmost root, after the loop.
            if (!r->IsEnabled()) return false;
            top = r;
        }
    if (!top || !top->uiCameraOn) return false;
    if (EffectiveOpacity(o) <= 0.001f) return false;
    UiFrame f;
    // The result needs no check, since a root was found above.
    ComputeUiFrame(o, f);
    if (std::fabs(f.scale.x) <= 1e-6f || std::fabs(f.scale.y) <= 1e-6f) return false;
    // Entirely off the screen (a bar slid out of sight) is not shown either.
    PixelRect r = f.Rect();
    // The comparisons are strict, so a bar 200 wide at x -200 only touches the edge and does not
    // count as shown. A zero-size rectangle inside the screen does pass, so an empty container
    // does not fail here.
    return r.xMax() > 0 && r.yMax() > 0 && r.x < UiScreen::Width() && r.y < UiScreen::Height();
}

std::vector<UiRoot*> DrawnUiRoots() {
    std::vector<UiRoot*> roots;
    DrawnUiRoots(roots);
    return roots;
}

void DrawnUiRoots(std::vector<UiRoot*>& roots) {
    roots.clear();
    // A root below another root is not a layer; it is drawn as part of the topmost root's subtree.
    // In the sort below only a strictly smaller sortOrder moves forward, so roots with equal
    // values stay in UiRoot::All() order.
    for (UiRoot* r : UiRoot::All())
        if (!r->IsDestroyed() && TopUiRootOf(r->Obj()) == r && RootDrawn(r)) roots.push_back(r);
    // Stable, by insertion: a handful of roots, and no buffer to allocate each frame.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t j = i; j > 0 && roots[j]->sortOrder < roots[j - 1]->sortOrder; --j)
            std::swap(roots[j], roots[j - 1]);
}

namespace {

// One pending object of a walk. `alpha` and `hittable` already include its own group, and once
// `hittable` is false it stays false for everything below.
struct Walk {
    const SceneObject* o;
    UiFrame frame;
    float alpha;
    bool hittable;
    UiParts parts;
};

// Depth first over the drawn part of a root; `fn` sees each object with its frame.
template <class Fn>
void VisitDrawn(UiRoot* root, Fn&& fn) {
    // Kept between walks (main thread only), so drawing the UI does not allocate.
    static std::vector<Walk> stack;
    // The stack is shared by every walk with the same `fn` type, so `fn` must not start that walk
    // again from inside: this clear would drop the outer walk's pending objects.
    stack.clear();
    UiParts top(root->Obj());
    OpacityGroup* g = top.group;
    bool enabledGroup = g && g->IsEnabled();
    stack.push_back({root->Obj(), RootFrame(*root), enabledGroup ? g->alpha : 1.0f,
                     !(enabledGroup && !g->blocksInput), top});
    while (!stack.empty()) {
        // Taken by value, because the pushes below may reallocate the stack while `w` is still in
        // use.
        Walk w = stack.back();
        stack.pop_back();
        fn(w);
        // Children are pushed last to first so that the first child is popped first. With children
        // A and B, A and all its descendants are visited before B, which is the draw order.
        for (size_t i = w.o->ChildCount(); i-- > 0;) {
            const SceneObject* c = w.o->GetChild(i);
            if (!c->ActiveSelf() || c->IsDestroyed()) continue;
            UiParts parts(c);
            // A disabled nested root takes its whole subtree out of the walk.
            if (parts.root && !parts.root->IsEnabled()) continue;
            float a = w.alpha;
            bool hit = w.hittable;
            if (OpacityGroup* cg = parts.group; cg && cg->IsEnabled()) {
                a *= cg->alpha;
                hit = hit && cg->blocksInput;
            }
            stack.push_back({c, ChildFrame(w.frame, c, parts.rect), a, hit, parts});
        }
    }
}

Color WithAlpha(Color c, float a) {
    c.a *= a;
    return c;
}

}  // namespace

std::vector<UiDrawItem> BuildUiDrawList() {
    std::vector<UiDrawItem> items;
    BuildUiDrawList(items);
    return items;
}

namespace {

// What lays out one drawn object, as last read: its local transform, its rectangle and the
// opacity of its own group (1 without an enabled one).
struct LayoutInputs {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta;
    float group = 1;
};

LayoutInputs InputsOf(const SceneObject* o, const UiParts& parts) {
    LayoutInputs in;
    in.position = o->LocalPosition();
    in.rotation = o->LocalRotation();
    in.scale = o->LocalScale();
    if (const UiRect* r = parts.rect) {
        in.anchorMin = r->anchorMin;
        in.anchorMax = r->anchorMax;
        in.pivot = r->pivot;
        in.sizeDelta = r->sizeDelta;
    }
    if (const OpacityGroup* g = parts.group; g && g->IsEnabled()) in.group = g->alpha;
    return in;
}

// What a root's frame and place among the layers are made from.
struct RootInputs {
    UiRoot* root;
    float width, height;
    int sortOrder;
    bool uiCameraOn, scaleWithScreenSize;
    Vec2 referenceResolution;
    float matchWidthOrHeight;
    bool operator==(const RootInputs&) const = default;
};

// The order must match the declaration order of RootInputs, as the fields are filled by position.
RootInputs RootInputsOf(UiRoot* r) {
    return {r,
            UiScreen::Width(),
            UiScreen::Height(),
            r->sortOrder,
            r->uiCameraOn,
            r->scaleWithScreenSize,
            r->referenceResolution,
            r->matchWidthOrHeight};
}

// One drawn object of the kept list, parents before their children.
struct DrawNode {
    const SceneObject* o;
    UiRoot* root;  // the topmost root it is drawn under
    // An index and not a pointer, because the vector of nodes reallocates as it grows. It is
    // always smaller than the node's own index.
    int parent;    // index of its parent's node; -1 for a root's own object
    UiParts parts;
    LayoutInputs in;
    UiFrame frame;
    float alpha;  // with every opacity group at and above it
    // Faded to exactly 0 when the list was made: its children were left out.
    bool faded;
    bool moved = false;  // laid out again this frame
    UiDrawItem base;     // what every item of it shares, made when it is laid out

    // Has to run after every change of `frame`, or the items keep the old rectangle. Colours are
    // left out on purpose: they are read afresh whenever the list is built.
    void Place() {
        base.object = o;
        base.root = root;
        base.rect = frame.Rect();
        base.pivotPoint = frame.origin;
        base.rotation = frame.rotation;
        base.pixelScale = std::fabs(frame.scale.y);
    }
};

// The UI's draw list kept between frames (main thread). It is made again from the tree when
// the scene's shape changed (SceneObject::StructureChanges), a root's settings or the screen
// changed, or a faded subtree became visible; otherwise each frame reads again only what the
// kept objects may have been given directly (transforms, rectangles, opacities, colours) and
// lays out again what moved, with what is below it.
struct KeptUiList {
    // Starts with all bits set, a count not expected from StructureChanges(), so that the first
    // use makes the list.
    uint64_t structure = ~uint64_t{0};
    std::vector<UiRoot*> all;      // UiRoot::All() when made
    // Roots that are not drawn are watched too, since they have no nodes and switching uiCameraOn
    // on would otherwise go unnoticed.
    std::vector<RootInputs> tops;  // every root not under another, drawn or not
    std::vector<DrawNode> nodes;
    std::vector<UiRoot*> drawn;

    bool Valid() const {
        // These comparisons come before the loop because it reads through the stored root
        // pointers, which may only be done while the set of roots is still the one recorded.
        if (structure != SceneObject::StructureChanges() || all != UiRoot::All()) return false;
        for (const RootInputs& t : tops)
            if (!(RootInputsOf(t.root) == t)) return false;
        return true;
    }

    // Appends an object and then, recursively, its drawn descendants. This gives the
    // parent-before-child order that both Update() and back-to-front drawing depend on.
    void Take(UiRoot* root, const SceneObject* o, int parent, const UiFrame& frame, float alpha,
              const UiParts& parts) {
        // Remembered as an index, since the recursive calls below grow `nodes` and would
        // invalidate a reference to this entry.
        const int me = static_cast<int>(nodes.size());
        nodes.push_back(
            {o, root, parent, parts, InputsOf(o, parts), frame, alpha, alpha == 0, false, {}});
        nodes.back().Place();
        // The node itself has already been added, so Update() can still see its opacity rise and
        // ask for a new list with the children in it.
        if (alpha == 0) return;  // none of it shows
        for (size_t i = 0; i < o->ChildCount(); ++i) {
            const SceneObject* c = o->GetChild(i);
            if (!c->ActiveSelf() || c->IsDestroyed()) continue;
            UiParts cp(c);
            if (cp.root && !cp.root->IsEnabled()) continue;
            float a = alpha;
            if (OpacityGroup* cg = cp.group; cg && cg->IsEnabled()) a *= cg->alpha;
            // Held in a local so that the reference passed on stays valid when Take() grows
            // `nodes`.
            const UiFrame f = ChildFrame(nodes[static_cast<size_t>(me)].frame, c, cp.rect);
            Take(root, c, me, f, a, cp);
        }
    }

    // Records the structure count and root settings together with the nodes, so that the next
    // Valid() compares against the state these nodes came from.
    void Make() {
        structure = SceneObject::StructureChanges();
        all = UiRoot::All();
        tops.clear();
        for (UiRoot* r : all)
            if (!r->IsDestroyed() && TopUiRootOf(r->Obj()) == r) tops.push_back(RootInputsOf(r));
        nodes.clear();
        DrawnUiRoots(drawn);
        for (UiRoot* root : drawn) {
            UiParts top(root->Obj());
            OpacityGroup* g = top.group;
            Take(root, root->Obj(), -1, RootFrame(*root), g && g->IsEnabled() ? g->alpha : 1.0f,
                 top);
        }
    }

    // Reads again what may have changed without a change of shape; false when the list must
    // be made again.
    bool Update() {
        // One forward pass is enough: a parent precedes its children, so its frame, alpha and
        // `moved` are already this frame's when a child reads them.
        for (DrawNode& n : nodes) {
            const LayoutInputs now = InputsOf(n.o, n.parts);
            // Compares bits, not values: a NaN that stays the same does not count as a change, and
            // going from 0 to -0 merely causes a harmless extra layout.
            const bool changed = std::memcmp(&now, &n.in, sizeof now) != 0;
            if (changed) n.in = now;
            const OpacityGroup* g = n.parts.group;
            const bool grouped = g && g->IsEnabled();
            // Screen size and root settings were compared in Valid(), so a root's frame cannot
            // have changed here; only its opacity is read again.
            if (n.parent < 0) {
                n.moved = false;  // a root's frame is the screen's
                n.alpha = grouped ? g->alpha : 1.0f;
            } else {
                const DrawNode& p = nodes[static_cast<size_t>(n.parent)];
                // An object whose own inputs are unchanged must still be laid out again when its
                // parent moved, as its frame is built from the parent's.
                n.moved = p.moved || changed;
                if (n.moved) {
                    n.frame = ChildFrame(p.frame, n.o, n.parts.rect);
                    n.Place();
                }
                // Computed on every pass, moved or not: a parent at 0.5 and an enabled group of
                // 0.5 give 0.25.
                n.alpha = grouped ? p.alpha * g->alpha : p.alpha;
            }
            // Stopping midway leaves the nodes partly updated, which is fine only because the
            // caller then remakes the list. The opposite case needs no remake: a node that fades
            // to 0 later keeps its children, and they are skipped while their alpha is 0.
            if (n.faded && n.alpha != 0) return false;
        }
        return true;
    }
};

// Created on first use and shared by all callers, so there is one kept list per process.
KeptUiList& Kept() {
    static KeptUiList kept;
    return kept;
}

}  // namespace

void BuildUiDrawList(std::vector<UiDrawItem>& items) {
    items.clear();
    KeptUiList& kept = Kept();
    // Update() reads through the kept object and component pointers, so it may run only after
    // Valid() has confirmed the structure.
    if (!kept.Valid() || !kept.Update()) kept.Make();
    for (const DrawNode& n : kept.nodes) {
        if (n.alpha <= 0) continue;
        const UiDrawItem& base = n.base;
        // A particle system's image is the look of its particles, drawn once each.
        const UiParts& parts = n.parts;
        // An enabled particle system suppresses the object's plain image even while it has no live
        // particles. Within one object, items follow the order image or particles, raw image,
        // text, so text ends up on top.
        if (auto* ps = parts.particles; ps && ps->IsEnabled()) {
            // The image's enabled state is not asked here: a disabled image still supplies the
            // look of the particles.
            if (auto* img = parts.image) {
                for (const UiParticle& p : ps->Particles()) {
                    UiDrawItem it = base;
                    it.kind = UiDrawItem::Kind::Image;
                    it.image = img;
                    // Particle positions are already screen pixels, so the object's frame is not
                    // applied. A particle of size 36 at (100, 50) gets the rectangle (82, 32, 36,
                    // 36) around its centre.
                    const float h = p.size / 2;
                    it.rect = {p.position.x - h, p.position.y - h, p.size, p.size};
                    it.pivotPoint = {p.position.x, p.position.y};
                    it.rotation = 0;
                    it.color = WithAlpha(img->color, n.alpha);
                    items.push_back(it);
                }
            }
        } else if (auto* img = parts.image; img && img->IsEnabled()) {
            UiDrawItem it = base;
            it.kind = UiDrawItem::Kind::Image;
            it.image = img;
            it.color = WithAlpha(img->color, n.alpha);
            // The radius is given in UI units and scaled to pixels with the same vertical scale
            // that text uses.
            it.cornerRadius = img->CornerRadius() * base.pixelScale;
            items.push_back(it);
        }
        if (auto* raw = parts.raw; raw && raw->IsEnabled()) {
            UiDrawItem it = base;
            it.kind = UiDrawItem::Kind::RawImage;
            it.rawImage = raw;
            it.color = WithAlpha(raw->color, n.alpha);
            items.push_back(it);
        }
        if (auto* txt = parts.text; txt && txt->IsEnabled()) {
            UiDrawItem it = base;
            it.kind = UiDrawItem::Kind::Text;
            it.text = txt;
            it.color = WithAlpha(txt->color, n.alpha);
            items.push_back(it);
        }
    }
}

namespace {
// One enabled part with raycastTarget set is enough; a disabled or non-target part does not stop
// the others from catching.
bool CatchesPointer(const SceneObject* o) {
    if (auto* i = FindUiPart<Image>(o); i && i->IsEnabled() && i->raycastTarget) return true;
    if (auto* r = FindUiPart<RawImage>(o); r && r->IsEnabled() && r->raycastTarget) return true;
    if (auto* t = FindUiPart<Text>(o); t && t->IsEnabled() && t->raycastTarget) return true;
    return false;
}
}  // namespace

std::vector<SceneObject*> RaycastUi(Vec2 p) {
    std::vector<SceneObject*> hits;
    auto roots = DrawnUiRoots();
    // Layers are read from last drawn to first, and hits within a layer are reversed below. If
    // layer 0 draws A then B and layer 1 draws C, all under the point, the result is C, B, A.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        std::vector<SceneObject*> inRoot;  // draw order
        VisitDrawn(*it, [&](const Walk& w) {
            PixelRect r = w.frame.Rect();
            // Contains() includes the edges, so without the size tests an empty rectangle could be
            // hit by a point exactly on it. The component lookups come after the cheaper tests.
            if (w.hittable && r.width > 0 && r.height > 0 && CatchesPointer(w.o) && r.Contains(p))
                inRoot.push_back(const_cast<SceneObject*>(w.o));
        });
        hits.insert(hits.end(), inRoot.rbegin(), inRoot.rend());
    }
    return hits;
}

// Looks for handlers on this object only, not on its parents. Groups that let input through are
// searched all the way up.
bool TakesInput(const SceneObject* o) {
    if (!o || !o->ActiveInHierarchy()) return false;
    for (const SceneObject* p = o; p; p = p->GetParent())
        if (auto* g = FindUiPart<OpacityGroup>(p); g && g->IsEnabled() && !g->blocksInput)
            return false;
    bool handler = false;
    for (auto& c : o->Components()) {
        if (!c->IsEnabled()) continue;
        if (auto* s = dynamic_cast<Selectable*>(c.get())) {
            // A Selectable that is not interactable settles the answer at once, even when another
            // component on the object handles clicks.
            if (!s->IsInteractable()) return false;
            handler = true;
        } else if (dynamic_cast<PointerClickHandler*>(c.get()) ||
                   dynamic_cast<PointerDownHandler*>(c.get())) {
            handler = true;
        }
    }
    return handler;
}

namespace {
// Keeps a label on one output line and its closing quote unambiguous. Backslashes are doubled so
// that a typed backslash followed by n can be told from a real line break.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

void DumpRec(const SceneObject* o, const std::string& path, std::ostream& out) {
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        const SceneObject* c = o->GetChild(i);
        // A child that is not shown is skipped together with everything below it.
        if (c->IsDestroyed() || !IsShownOnScreen(c)) continue;
        std::string p = path.empty() ? c->GetName() : path + "/" + c->GetName();
        PixelRect r = ScreenRectOf(c);
        out << "ui " << p << " input=" << (TakesInput(c) ? 1 : 0)
            << " rect=" << static_cast<int>(std::lround(r.x)) << ","
            << static_cast<int>(std::lround(r.y)) << "," << static_cast<int>(std::lround(r.width))
            << "," << static_cast<int>(std::lround(r.height));
        if (auto* im = FindUiPart<Image>(c); im && im->IsEnabled()) {
            char colour[80];
            std::snprintf(colour, sizeof colour, " color=%.3f,%.3f,%.3f,%.3f", im->color.r,
                          im->color.g, im->color.b, im->color.a);
            out << colour;
        }
        if (auto* t = FindUiPart<Text>(c); t && t->IsEnabled()) {
            const std::string shown = t->ShownText();
            out << " text=\"" << Escaped(shown) << "\"";
            // The widest drawn line in pixels, so that a label overflowing its box shows.
            UiFrame f;
            if (ComputeUiFrame(c, f)) {
                float widest = 0;
                // The bound is inclusive so that an empty last line is measured too. For "ab", a
                // break and "cde" (6 characters), b goes 0, 3, 7 and the loop ends.
                for (size_t b = 0; b <= shown.size();) {
                    size_t e = shown.find('\n', b);
                    if (e == std::string::npos) e = shown.size();
                    widest = std::max(widest, t->Measure(std::string_view(shown).substr(b, e - b)));
                    b = e + 1;
                }
                out << " ink=" << static_cast<int>(std::lround(widest * std::fabs(f.scale.x)));
            }
        }
        out << "\n";
        DumpRec(c, p, out);
    }
}
}  // namespace

// The given root gets no line of its own; paths begin with the names of its children. A null root
// writes nothing.
void DumpUiTree(const SceneObject* root, std::ostream& out) {
    if (root) DumpRec(root, "", out);
}

}  // namespace engine
