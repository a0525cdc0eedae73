#pragma once

// The drivers this program carries. The shell calls RegistrarDriversEcf once
// at start-up, before any form is created; it registers the Bematech, Daruma
// and Elgin classes with the framework in that order. Registering loads no
// vendor library: a library is bound when a printer object is made.

void RegistrarDriversEcf();
