/*
 * Holds a page's layout inputs and derives its paddings and content width from them. The derived
 * getters cache nothing and run pagePadding on the current inputs, so setters may be called in any
 * order. One shared signal announces a change to bindings.
 */
#include "ui/shared/content_width_limiter.h"

#include "ui/shared/content_width.h"

namespace tavrimex {

ContentWidthLimiter::ContentWidthLimiter(QObject* parent)
    : QObject(parent), m_minimum(kDefaultPageMinimum), m_maxWidth(kMaxContentWidth) {}

double ContentWidthLimiter::leftPadding() const {
    return pagePadding(m_available, {m_leftInset, m_rightInset}, m_minimum, m_extra, m_maxWidth).left;
}

double ContentWidthLimiter::rightPadding() const {
    return pagePadding(m_available, {m_leftInset, m_rightInset}, m_minimum, m_extra, m_maxWidth).right;
}

double ContentWidthLimiter::contentWidth() const {
    return pagePadding(m_available, {m_leftInset, m_rightInset}, m_minimum, m_extra, m_maxWidth).content;
}

void ContentWidthLimiter::setAvailableWidth(double width) {
    set(m_available, width);
}
void ContentWidthLimiter::setLeftInset(double inset) {
    set(m_leftInset, inset);
}
void ContentWidthLimiter::setRightInset(double inset) {
    set(m_rightInset, inset);
}
void ContentWidthLimiter::setMinimum(double minimum) {
    set(m_minimum, minimum);
}
void ContentWidthLimiter::setExtra(double extra) {
    set(m_extra, extra);
}
void ContentWidthLimiter::setMaxWidth(double maxWidth) {
    set(m_maxWidth, maxWidth);
}

void ContentWidthLimiter::set(double& field, double value) {
    // Writing an equal value emits nothing, so a binding that feeds the same value back settles
    // instead of looping.
    if (field == value) {
        return;
    }
    // Stored before the signal, because directly connected bindings read the getters while it is
    // emitted.
    field = value;
    emit inputsChanged();
}

} // namespace tavrimex
