/*
 * Reads the state of the keyboard's lock keys and mirrors it in three status bar panes. A timer
 * calls Poll, which asks QueryKeyLocks and hands the answer to Show. The query gives no value
 * without an X11 display, without the library function or when the call fails, and the panes are
 * then blank.
 */
#include "ui/key_locks.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

namespace aerostep {
namespace {

// The few X library entry points needed, looked up once.
struct XkbApi {
    using GetIndicatorState = int (*)(void* display, unsigned int device, unsigned int* state);
    GetIndicatorState getIndicatorState = nullptr;

    static const XkbApi& Get() {
        static const XkbApi api = [] {
            XkbApi a;
            // RTLD_NOLOAD yields a handle only if the library is already in the process; otherwise
            // the pointer stays null and QueryKeyLocks reports nothing.
            if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
                a.getIndicatorState =
                    reinterpret_cast<GetIndicatorState>(dlsym(lib, "XkbGetIndicatorState"));
            return a;
        }();
        return api;
    }
};

constexpr unsigned int kXkbUseCoreKbd = 0x0100;

QLabel* MakePane(QStatusBar* bar, const QString& text) {
    auto* label = new QLabel(bar);
    label->setAlignment(Qt::AlignCenter);
    // Room is reserved for the full text, because the label is blank while its lock is off and the
    // pane should not shrink then.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
    label->setProperty("indicatorText", text);
    bar->addPermanentWidget(label);
    return label;
}

}  // namespace

std::optional<KeyLocks> QueryKeyLocks() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return std::nullopt;
    const XkbApi& api = XkbApi::Get();
    if (!api.getIndicatorState) return std::nullopt;
    unsigned int state = 0;
    // Zero is the X library's Success. A state of 3 gives Caps and Num on, Scroll off.
    if (api.getIndicatorState(x11->display(), kXkbUseCoreKbd, &state) != 0) return std::nullopt;
    // The core keyboard's first three indicators are Caps, Num and Scroll Lock.
    return KeyLocks{(state & 1u) != 0, (state & 2u) != 0, (state & 4u) != 0};
}

KeyLockIndicators::KeyLockIndicators(QStatusBar* bar)
    : QObject(bar),
      m_caps(MakePane(bar, QStringLiteral("CAP"))),
      m_num(MakePane(bar, QStringLiteral("NUM"))),
      m_scroll(MakePane(bar, QStringLiteral("SCRL"))) {
    Poll();
    // A lock key changes no widget state: poll while the platform reports them.
    if (QueryKeyLocks()) startTimer(250);
}

void KeyLockIndicators::Show(const KeyLocks& locks) {
    const auto set = [](QLabel* label, bool on) {
        label->setText(on ? label->property("indicatorText").toString() : QString());
    };
    set(m_caps, locks.caps);
    set(m_num, locks.num);
    set(m_scroll, locks.scroll);
}

void KeyLockIndicators::Poll() {
    Show(QueryKeyLocks().value_or(KeyLocks{}));
}

void KeyLockIndicators::timerEvent(QTimerEvent*) {
    Poll();
}

}  // namespace aerostep
