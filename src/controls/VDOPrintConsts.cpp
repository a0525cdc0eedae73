#include "src/controls/VDOPrintConsts.h"

#include "lib/core/Formatting.h"

// A static library's resources must be registered by hand, from the
// global namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(VDOPrint);
}

namespace VDOPrintConsts {

void InitResources()
{
    static const bool registered = (registerResources(), true);
    (void)registered;
}

QString Fmt(const char *text, const QVariantList &args)
{
    return Format(QString::fromUtf8(text), args);
}

} // namespace VDOPrintConsts
