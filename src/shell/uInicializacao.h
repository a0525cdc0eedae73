#pragma once

// The program's entry sequence: the station file and the log level, the
// theme, the splash, the start-up data module (Tdm1), the logon, the main
// window and the event loop, then the shutdown. Every step is a function of
// TPassosPrograma, so the sequence runs headless in tests with the steps
// that need windows replaced; TPassosPrograma::Padrao() gives the program's
// own steps.
//
// The sequence catches what escapes it before the event loop: the error box
// shows the message and the result is exit code 1. A failed start-up inside
// Tdm1 is no such error: the application's error handler has shown it, the
// logon and the main window are skipped, the event loop ends at once and
// the result is 0, as after a normal end.

#include <QDateTime>

#include <functional>

// True once the start-up data module completed every step and then while
// the logon succeeds; nothing else sets it.
bool InicializacaoOk();
void SetInicializacaoOk(bool value);
// The theme number read at start-up (0 until then).
int TemaSistema();
void SetTemaSistema(int value);

struct TPassosPrograma
{
    // Loads the station file (raises when it is missing).
    std::function<void()> CarregarConfiguracao;
    // Reads the theme number.
    std::function<int()> LerTema;
    // Makes and shows the splash of the theme; hides and frees it.
    std::function<void(int tema)> MostrarSplash;
    std::function<void()> FecharSplash;
    // Step 15 of the start-up data module: the utilities module and the
    // main window.
    std::function<void()> CriarJanelas;
    // The workstation's clock (empty: the local time).
    std::function<QDateTime()> Relogio;
    // The logon; true when an operator logged on.
    std::function<bool()> Logon;
    // The main window's preparation after the logon.
    std::function<void()> PrepararJanela;
    // Shows the main window and runs the event loop; its result ends the
    // program (the loop ends at once when termination was requested).
    std::function<int()> LacoDeMensagens;

    // The program's steps; the window steps need a QApplication.
    static TPassosPrograma Padrao();
};

// Runs the sequence; the process's exit code.
int ExecutarPrograma(const TPassosPrograma &passos);

namespace platform::db {
class DbError;
}

// The start-up met a database it cannot use (said in its box): the run
// ends with exit code 1.
void MarcarBancoInutilizavel();

// What the clerk is told when the start-up cannot open the database or
// write to it: what is wrong, the database (server and path as the station
// file names them) and what to do. Empty for any other error. Missing file,
// no permission to read and write it, a database marked read-only, one
// opened by another program's engine, a server out of reach, a server that
// refuses the system's user and password or cannot check its login, a
// database on which the system's user lacks rights (the administrator is
// told which to grant), a file the server may not open (the administrator
// is told the file must be the server's), a file that is no database the
// engine opens (a backup, another kind of file, another on-disk structure).
QString MensagemBancoIndisponivel(const platform::db::DbError &erro);
// Raises that message (an Exception) after logging the engine's text;
// an error without such a message is raised as it came.
[[noreturn]] void LevantarBancoIndisponivel(const platform::db::DbError &erro);
// Logs the engine's own text of a database fault (its message when it has
// none), for the administrator: the clerk is shown the program's words.
void RegistrarTextoDoMotor(const platform::db::DbError &erro);
// What the clerk is told when the start-up's corrections of the database
// met a right the system's user lacks (the administrator is told which to
// grant); the start-up goes on without them. Empty for any other error.
QString MensagemCorrecoesNaoFeitas(const platform::db::DbError &erro);

// The units' start-up that runs before everything else (drivers, drawing
// routines, the user interface and the web services' poll), and their
// shutdown after the application freed its objects.
void InicializarUnidades();
void FinalizarUnidades();
