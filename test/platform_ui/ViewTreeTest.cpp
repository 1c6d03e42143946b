#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A view that builds its subviews in its constructor, before a shared pointer owns it.
class Composite : public platform::View {
public:
    Composite() : View(platform::Rect{0, 0, 50, 50}) {
        child = std::make_shared<platform::View>(platform::Rect{0, 0, 10, 10});
        addSubview(child);
    }
    std::shared_ptr<platform::View> child;
};

TEST(ViewTreeTest, SubviewsMadeInAConstructorKnowTheirSuperview) {
    auto outer = std::make_shared<platform::View>(platform::Rect{0, 0, 100, 100});
    auto composite = std::make_shared<Composite>();
    outer->addSubview(composite);
    EXPECT_EQ(composite->child->superview(), composite);
    EXPECT_TRUE(composite->child->isDescendantOf(outer.get()));
    EXPECT_EQ(composite->child->convertPointTo({1, 1}, outer.get()).x, 1);
    std::weak_ptr<platform::View> weakComposite = composite;
    auto child = composite->child;
    outer.reset();
    composite.reset();
    EXPECT_TRUE(weakComposite.expired());
    EXPECT_EQ(child->superview(), nullptr);  // the dead parent let go of it
}

// A view that, taken away, takes its sibling along or puts a new one in: what a text field
// giving up the keyboard or a cell clearing itself may do while a list is emptied.
class Meddler : public platform::View {
public:
    std::function<void()> onLeave;
    void didMoveToSuperview() override {
        if (!superviewPointer() && onLeave) onLeave();
    }
};

TEST(ViewTreeTest, RemovingAllSubviewsIsSafeWhileViewsChange) {
    using platform::View;
    struct Case {
        const char* what;
        std::function<void(View& parent, Meddler& first, const std::shared_ptr<View>& second)> meddle;
        std::size_t left;  // subviews left afterwards
    } cases[] = {
        {"nothing", [](View&, Meddler&, const std::shared_ptr<View>&) {}, 0},
        {"the first takes the second", [](View&, Meddler& first, const std::shared_ptr<View>& second) {
             first.onLeave = [second] { second->removeFromSuperview(); };
         }, 0},
        {"the first adds a new one", [](View& parent, Meddler& first, const std::shared_ptr<View>&) {
             first.onLeave = [&parent] { parent.addSubview(std::make_shared<View>()); };
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = std::make_shared<View>(platform::Rect{0, 0, 100, 100});
        auto first = std::make_shared<Meddler>();
        auto second = std::make_shared<View>(), third = std::make_shared<View>();
        for (const auto& view : std::vector<std::shared_ptr<View>>{first, second, third}) parent->addSubview(view);
        c.meddle(*parent, *first, second);
        parent->removeAllSubviews();
        EXPECT_EQ(parent->subviews().size(), c.left);
        for (const auto& view : std::vector<std::shared_ptr<View>>{first, second, third})
            EXPECT_EQ(view->superview(), nullptr);
        first->onLeave = nullptr;
    }
    // Only those that pass the test go.
    auto parent = std::make_shared<View>();
    for (int tag : {1, 2, 1, 3}) {
        auto view = std::make_shared<View>();
        view->setTag(tag);
        parent->addSubview(view);
    }
    parent->removeSubviewsWhere([](const View& view) { return view.tag() == 1; });
    ASSERT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(parent->subviews()[0]->tag(), 2);
    EXPECT_EQ(parent->subviews()[1]->tag(), 3);
}

}  // namespace
