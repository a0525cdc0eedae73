#pragma once

// The splash routines of the start-up, all on the one splash form. No event
// loop runs while the program starts, so each change is painted at once.
// Every routine does nothing while there is no splash (the start-up data
// module reports its progress through them whether a splash shows or not).

#include <QString>

class TSplashForm;

// Makes the splash of the theme (1: the theme-1 splash, any other: the
// standard one); its rights notice ends with the current year.
void CreateSplash(int theme);
void SetSplashApplicationName(const QString &text);
// Shows it (not modal) and paints it at once.
void ShowSplash();
void SetSplashMessage(const QString &text);
void SetSplashVersion(const QString &text);
void HideSplash();
void FreeSplash();

// The splash form, or null.
TSplashForm *SplashForm();
