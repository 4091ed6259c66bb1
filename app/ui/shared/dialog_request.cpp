#include "ui/shared/dialog_request.h"

namespace tavrimex {

DialogRequest::DialogRequest(Spec spec, QObject* parent) : QObject(parent), m_spec(std::move(spec)) {}

void DialogRequest::answer(const QVariant& value) {
    switch (m_spec.kind) {
    case Kind::ConfirmDialog:
    case Kind::ConfirmSheet:
        finish(QVariant(value.toBool()));
        break;
    case Kind::TextInput:
        finish(QVariant(filterInput(value.toString()).trimmed()));
        break;
    case Kind::View:
        // A view that answers "nothing" still answers: the caller tells it from a dismissal.
        finish(value.isNull() ? QVariant(true) : value);
        break;
    }
}

void DialogRequest::dismiss() {
    finish(QVariant());
}

QString DialogRequest::filterInput(const QString& text) const {
    if (m_spec.kind != Kind::TextInput || !m_spec.numeric) {
        return text;
    }
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // Only ASCII digits: other scripts' digits would not parse as the number asked for.
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

void DialogRequest::finish(QVariant value) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_result = std::move(value);
    emit finished();
}

} // namespace tavrimex
