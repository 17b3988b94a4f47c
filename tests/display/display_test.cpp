#include "display/display.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace aerostep {
namespace {

// Records its redraws in a shared log and checks that the display lock is
// held while it draws.
class LoggingTarget : public PictureTarget {
  public:
    LoggingTarget(Display& display, std::vector<std::string>& log, std::string name)
        : m_display(display), m_log(log), m_name(std::move(name)) {}
    void Redraw() override {
        bool lockedElsewhere = false;
        std::thread([&] {
            std::unique_lock lock(m_display.Lock(), std::try_to_lock);
            lockedElsewhere = !lock.owns_lock();
        }).join();
        m_log.push_back(m_name + (lockedElsewhere ? "" : " (unlocked)"));
        // The window draws its picture from the display data, under the same lock.
        QImage img(200, 100, QImage::Format_RGB32);
        m_display.DrawIsolineMap(img, 200, 100, QR);
    }

  private:
    Display& m_display;
    std::vector<std::string>& m_log;
    std::string m_name;
};

// UpdateAllPictures: fields and ranges, the caption (outside the lock), then
// per quantity the isoline map, the surface and the stereogram, skipping
// pictures that are not open.
TEST(Display, UpdateAllPicturesOrder) {
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    Display display;
    std::vector<std::string> log;
    LoggingTarget s2(display, log, "stereo R"), m0(display, log, "isolines R"),
        p3(display, log, "surface M"), m5(display, log, "isolines S"), extra(display, log, "x");
    PictureRegistry& reg = display.Pictures();
    reg.Set(Stereogram, QR, &s2);
    reg.Set(Surface, QM, &p3);
    reg.Set(Isolines, QS, &m5);
    reg.Set(Isolines, QR, &m0);
    reg.Set(Surface, QUy, &extra);
    reg.Remove(&extra);
    reg.Set(Isolines, 9, &extra);  // out of range: ignored
    EXPECT_EQ(reg.Get(Surface, QUy), nullptr);
    EXPECT_EQ(reg.Get(Isolines, QS), &m5);

    display.UpdateAllPictures(*state, [&] {
        std::unique_lock lock(display.Lock(), std::try_to_lock);
        log.push_back(std::string("caption") + (lock.owns_lock() ? "" : " (locked)"));
        EXPECT_DOUBLE_EQ(display.Data().range[QM].min, 3.0)
            << "fields and ranges before the caption";
    });
    const std::vector<std::string> expected = {"caption", "isolines R", "stereo R", "surface M",
                                               "isolines S"};
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace aerostep
