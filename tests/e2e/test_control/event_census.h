#pragma once

#include <QObject>

#include <map>
#include <string>

namespace tavrimex::test_control {

// Counts the events that the main thread delivers while it counts, by kind and receiver
// (class, object name and, for a QTimer, its interval), to find what wakes an idle app: a
// timer that runs with nothing to do shows as its receiver's timer events. An event filter
// on the application sees only the main thread's objects.
class EventCensus final : public QObject {
    Q_OBJECT
public:
    explicit EventCensus(QObject* parent = nullptr);

    // Starts counting afresh.
    void start();
    // Ends the count and gives it, "<event> <receiver>" to how many.
    std::map<std::string, int> stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<std::string, int> m_counts;
    bool m_counting = false;
};

} // namespace tavrimex::test_control
