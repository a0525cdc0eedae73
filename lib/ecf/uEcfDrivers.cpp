/*
 * Registers each of the program's three printer driver classes with the framework, one after
 * another, in a fixed order.
 */
#include "lib/ecf/uEcfDrivers.h"

#include "lib/ecf/uBematechEcfImpl.h"
#include "lib/ecf/uDarumaEcfImpl.h"
#include "lib/ecf/uEcfFramework.h"
#include "lib/ecf/uElginEcfImpl.h"

void RegistrarDriversEcf()
{
    RegistrarDriverEcf<TBematechEcf>();
    RegistrarDriverEcf<TDarumaEcf>();
    RegistrarDriverEcf<TElginEcf>();
}
