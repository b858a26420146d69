// The window's animation: Space plays and pauses, [ and ] choose among the
// file's animations, Left and Right step while paused; the pose of the time
// shown is written before each frame and every driver told which objects
// it changed.
#include <cmath>
#include <cstdio>

#include "app/view_window.h"

namespace q5view {
namespace {

// Frames are asked for this often while the animation plays; a frame that
// takes longer sets the pace itself (the requests in between are one).
constexpr guint kFrameMs = 16;
constexpr double kStepSeconds = 1.0 / 30.0;

double Now() { return double(g_get_monotonic_time()) / 1e6; }

} // namespace

double ViewerWindow::AnimationTime() const {
    const double length = content_->AnimationLength(content_->Animation());
    if (!(length > 0))
        return 0;
    const double raw =
        playing_ ? playFrom_ + options_.animationSpeed * (Now() - playStart_) : playFrom_;
    const double looped = std::fmod(raw, length);
    return looped < 0 ? looped + length : looped;
}

void ViewerWindow::PlayOrPause() {
    if (content_->Animations() == 0) {
        SetStatus(content_->Name() + " has no animation");
        return;
    }
    if (playing_) {
        playFrom_ = AnimationTime();
        playing_ = false;
        if (tickSource_ != 0)
            g_source_remove(tickSource_);
        tickSource_ = 0;
    } else {
        playStart_ = Now();
        playing_ = true;
        if (tickSource_ == 0)
            tickSource_ = g_timeout_add(kFrameMs, &ViewerWindow::OnAnimationTick, this);
    }
    RequestPaint();
}

gboolean ViewerWindow::OnAnimationTick(gpointer self) {
    auto* w = static_cast<ViewerWindow*>(self);
    if (!w->playing_) {
        w->tickSource_ = 0;
        return FALSE;
    }
    // During a paint this only marks the next frame pending.
    w->RequestPaint();
    return TRUE;
}

void ViewerWindow::ChooseAnimation(int step) {
    const int count = int(content_->Animations());
    if (count == 0)
        return;
    const int current = std::min(int(content_->Animation()), count - 1 + (step < 0 ? 1 : 0));
    content_->SetAnimation(uint32_t(((current + step) % count + count) % count));
    playFrom_ = 0;
    playStart_ = Now();
    RequestPaint();
}

void ViewerWindow::StepAnimation(int step) {
    if (playing_ || content_->Animations() == 0)
        return;
    playFrom_ = AnimationTime() + step * kStepSeconds;
    RequestPaint();
}

void ViewerWindow::PoseForFrame() {
    // Never under a paint: the driver reads the vertices.
    if (content_->Animations() == 0 || painting_)
        return;
    const std::vector<host::Mesh*> changed = content_->Pose(AnimationTime());
    for (auto& view : views_)
        NotifyChanged(view->driver, changed);
}

StatusLine ViewerWindow::AnimationStatus() const {
    const uint32_t count = content_->Animations();
    if (count == 0)
        return {};
    const uint32_t shown = content_->Animation();
    if (shown >= count)
        return {Plain("  |  at rest ([ and ] choose among the file's " + std::to_string(count) +
                      " animations)")};
    char text[160];
    std::snprintf(text, sizeof text, "  %.2f / %.2f s  (%u of %u, %s)", AnimationTime(),
                  content_->AnimationLength(shown), shown + 1, count,
                  playing_ ? "playing" : "paused");
    return {Plain("  |  "), Name(content_->AnimationName(shown)), Plain(text)};
}

} // namespace q5view
