#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// The content-width rule for a page's QML: given the width the page has, the insets it keeps
// clear and its minimum side padding, the padding at each side and the content's width (at
// most 500, centred). A plain object a page declares and binds its padding to, so every page
// uses the one tested rule.
class ContentWidthLimiter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(double leftInset READ leftInset WRITE setLeftInset NOTIFY inputsChanged)
    Q_PROPERTY(double rightInset READ rightInset WRITE setRightInset NOTIFY inputsChanged)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY inputsChanged)
    Q_PROPERTY(double extra READ extra WRITE setExtra NOTIFY inputsChanged)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth NOTIFY inputsChanged)
    Q_PROPERTY(double leftPadding READ leftPadding NOTIFY inputsChanged)
    Q_PROPERTY(double rightPadding READ rightPadding NOTIFY inputsChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY inputsChanged)

public:
    explicit ContentWidthLimiter(QObject* parent = nullptr);

    double availableWidth() const { return m_available; }
    double leftInset() const { return m_leftInset; }
    double rightInset() const { return m_rightInset; }
    double minimum() const { return m_minimum; }
    double extra() const { return m_extra; }
    double maxWidth() const { return m_maxWidth; }
    double leftPadding() const;
    double rightPadding() const;
    double contentWidth() const;

    void setAvailableWidth(double width);
    void setLeftInset(double inset);
    void setRightInset(double inset);
    void setMinimum(double minimum);
    void setExtra(double extra);
    void setMaxWidth(double maxWidth);

signals:
    void inputsChanged();

private:
    void set(double& field, double value);

    double m_available = 0;
    double m_leftInset = 0;
    double m_rightInset = 0;
    double m_minimum;
    double m_extra = 0;
    double m_maxWidth;
};

} // namespace tavrimex
