#pragma once

// A log appender that keeps what it is given, for tests that check what the
// program logged. Each line is "<LEVEL> <message>", or the message alone when
// the level does not matter to the test.
//
// Header-only so that the test folders link nothing more for it.

#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"

#include <QStringList>

namespace testsupport {

class CapturingAppender : public IAppender
{
public:
    explicit CapturingAppender(bool withLevel = true)
        : m_withLevel(withLevel)
    {
    }
    void Configure(IConfiguration &) override {}
    void Append(const ILoggingEvent &event) override
    {
        lines.append(m_withLevel
                         ? LogLevelToStr(event.GetLevel()) + QLatin1Char(' ') + event.GetMessage()
                         : event.GetMessage());
    }
    void SetThreshold(TLogLevel) override {}

    QStringList lines;

private:
    bool m_withLevel;
};

} // namespace testsupport
