// The calibration ball drawn over a scene: what the screen shows after a
// draw and a move, a sprite that hides nothing, and a mask that is missing.
#include <gmock/gmock.h>

#include <memory>

#include "picture_fixture.h"
#include "sprites.h"

namespace mousepropstest {
namespace {

// Lets the real CSprite draw through simulated GDI, then replays the recorded calls on arrays of
// pixels and compares these with the expected picture. Three surfaces take part: the window, a
// composition bitmap of the same size, and a 16 by 16 bitmap that saves what the ball covers.
// Their contents carry over from one Draw to the next, so the calls must be replayed in order and
// without gaps.
constexpr int kSize = 64;
constexpr COLORREF kRed = RGB(255, 0, 0);

// Red and green encode x and y, so no two pixels are alike and a copy that is off by one shows.
// The largest value, 63 * 3 = 189, fits a byte.
COLORREF Scene(int x, int y) { return RGB(x * 3, y * 3, (x + y) & 0x7F); }

bool InBall(int x, int y) {
  // Measured in half pixels, as the centre of a 16 pixel box lies between pixels. In the top row x
  // = 5 gives 25 + 225 = 250, inside 256, and x = 4 gives 49 + 225 = 274, outside.
  int dx = 2 * x + 1 - 16, dy = 2 * y + 1 - 16;
  return dx * dx + dy * dy <= 16 * 16;
}

class SpritesTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Run([&] {
      window_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr,
                                nullptr, nullptr);
      screen_.Attach(GetDC(window_));
      back_.CreateCompatibleDC(&screen_);
      save_.CreateCompatibleDC(&screen_);
      // Made compatible with the screen, since a new memory DC holds a monochrome bitmap and would
      // give another one.
      backBitmap_.CreateCompatibleBitmap(&screen_, kSize, kSize);
      saveBitmap_.CreateCompatibleBitmap(&screen_, 16, 16);
      oldBack_ = back_.SelectObject(&backBitmap_);
      oldSave_ = save_.SelectObject(&saveBitmap_);
    });
    // The scene is on the screen, and painted into the composition surface.
    canvas_.Add(window_, kSize, kSize, 0);
    canvas_.Add(backBitmap_.GetSafeHandle(), kSize, kSize, 0);
    canvas_.Add(saveBitmap_.GetSafeHandle(), 16, 16, 0);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        canvas_.Paint(window_, x, y, Scene(x, y));
        canvas_.Paint(backBitmap_.GetSafeHandle(), x, y, Scene(x, y));
      }
    NewCalls();
  }
  void TearDown() override {
    Run([&] {
      sprite_.reset();
      // A bitmap cannot be deleted while selected, so the old ones go back first.
      back_.SelectObject(oldBack_);
      save_.SelectObject(oldSave_);
      backBitmap_.DeleteObject();
      saveBitmap_.DeleteObject();
      back_.DeleteDC();
      save_.DeleteDC();
      // Detached because a DC from GetDC is released, whereas the CDC destructor would delete it.
      ReleaseDC(window_, screen_.Detach());
      DestroyWindow(window_);
    });
    PictureTest::TearDown();
  }
  bool Load(WORD image, WORD mask) {
    return !Throws([&] {
      // The sprite is kept between loads, so a failed second load shows what becomes of the first
      // pictures.
      if (!sprite_) sprite_ = std::make_unique<CSprite>();
      EXPECT_TRUE(sprite_->LoadImages(image, mask));
    });
  }
  void Draw(int x, int y, BOOL eraseOld) {
    Run([&] { sprite_->Draw(x, y, 16, 16, eraseOld, &screen_, &back_, &save_); });
    canvas_.Replay(NewCalls());
  }

  HWND window_ = nullptr;
  CDC screen_, back_, save_;
  CBitmap backBitmap_, saveBitmap_;
  HGDIOBJ oldBack_ = nullptr, oldSave_ = nullptr;
  std::unique_ptr<CSprite> sprite_;
  Canvas canvas_;
};

TEST_F(SpritesTest, TheBallShowsOverTheSceneAndMovingItLeavesTheSceneBehind) {
  ASSERT_TRUE(Load(154, 157));
  Draw(10, 20, FALSE);
  EXPECT_EQ(win32sim::PaletteIn(back_), HPALETTE(*sprite_->Image()->Palette()));
  Draw(30, 25, TRUE);
  // Overlapping the old place too.
  Draw(36, 31, TRUE);

  for (const void *surface : {static_cast<const void *>(window_),
                              static_cast<const void *>(backBitmap_.GetSafeHandle())}) {
    std::vector<COLORREF> want;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Only the last place shows a ball. It shares 10 by 10 pixels with the one before, so a
        // wrong order of erasing and saving would leave red behind.
        bool ball = x >= 36 && x < 52 && y >= 31 && y < 47 && InBall(x - 36, y - 31);
        want.push_back(ball ? kRed : Scene(x, y));
      }
    EXPECT_EQ(canvas_.Pixels(surface), want) << (surface == window_ ? "screen" : "composition");
  }
}

TEST_F(SpritesTest, ABlackPictureUnderAWhiteMaskLeavesTheScreenAsItWas) {
  std::vector<COLORREF> before = canvas_.Pixels(window_);
  // AND with white and OR or XOR with black each leave a pixel unchanged.
  ASSERT_TRUE(Load(200, 201));
  Draw(5, 7, FALSE);
  Draw(40, 3, TRUE);
  EXPECT_EQ(canvas_.Pixels(window_), before);
}

TEST_F(SpritesTest, AMissingMaskTakesThePictureWithItAndDrawingDoesNothing) {
  ASSERT_TRUE(Load(154, 157));
  EXPECT_FALSE(Load(154, 999));
  EXPECT_EQ(sprite_->Image(), nullptr);
  EXPECT_EQ(sprite_->Mask(), nullptr);
  EXPECT_EQ(win32sim::LiveGdiObjects(panel_), 2u);  // the test's two surfaces only
  // Called directly, because the Draw helper would use up the new calls that are checked next.
  Run([&] { sprite_->Draw(0, 0, 16, 16, FALSE, &screen_, &back_, &save_); });
  EXPECT_TRUE(NewCalls().empty());
}

}  // namespace
}  // namespace mousepropstest
