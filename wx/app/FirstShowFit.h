// Dialogs whose layout needs are known only once they show: fitted once, in
// a call queued by the first show, so that later shows keep the size the
// user gave them. The fit keeps the window's centre where it was placed.
#pragma once

#include <functional>

class wxTopLevelWindow;

enum class FirstFit {
    Fit,
    // The fitted size also becomes the smallest the user may make it.
    FitAsMinimum,
};

// `then` runs right after the fit, in the same queued call.
void FitOnFirstShow(wxTopLevelWindow& window, FirstFit how = FirstFit::Fit, std::function<void()> then = {});
