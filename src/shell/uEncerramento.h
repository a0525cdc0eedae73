#pragma once

// The program's end when it is asked from outside rather than by the clerk.
//
//  - SIGTERM, SIGINT and SIGHUP (platform/os/EndSignals.h) request a quiet
//    termination (lib/core/ui/ModalRunner.h): every event loop ends, open
//    forms and message boxes close as cancelled and none opens any more, a
//    transfer in progress is interrupted (a reply lost, which the situation
//    query settles later). The program then leaves as after "Sair" but asks
//    nothing: the objects are freed, edits not saved are dropped, and the
//    start-up data module records the end of the run in mon_attachments.
//    Last, main ends the process by the same signal, so that its parent
//    sees it ended on request (128 + n in a shell). A signal that finds the
//    start-up stops it at its next step (TInicializacaoEmCurso). The
//    signal's receipt, and the step or the operation it interrupted, are
//    logged at INFO.
//  - The display going away. Qt's X11 platform then warns "The X11
//    connection broke ..." and calls exit(1) from inside the event loop (or
//    from Xlib's I/O error handler), where the static objects' destructors
//    ran under live windows and crashed. The warning is the cue instead:
//    the end of the run is recorded (that needs no display) and the process
//    ends at once with exit code 1; work not committed goes with the
//    database attachment, as the engine rolls it back.
//
//     int main(int argc, char **argv)
//     {
//         PrepararEncerramento();          // before anything else
//         { ui::Application app(...); TEncerramento encerramento; ... }
//         EncerrarPeloSinalRecebido();     // returns when no signal came
//         return resultado;
//     }

#include <QObject>
#include <QString>

#include <exception>
#include <memory>

namespace platform::os {
class EndSignalNotifier;
}

// Catches the end signals and leaves them to the program also once the
// database client library is loaded (it catches SIGINT and SIGTERM itself and
// would otherwise drop the connections and leave the program running).
void PrepararEncerramento();

// While it lives (on the user-interface thread, with the application object
// made): the end signals request the quiet termination and the display's loss
// ends the program as described above.
class TEncerramento : public QObject
{
    Q_OBJECT

public:
    explicit TEncerramento(QObject *parent = nullptr);
    ~TEncerramento() override;
    TEncerramento(const TEncerramento &) = delete;
    TEncerramento &operator=(const TEncerramento &) = delete;

private:
    void SinalRecebido(int sinal);

    std::unique_ptr<platform::os::EndSignalNotifier> m_sinais;
    bool m_pedido = false;
};

// Ends the process by the end signal received during the run, if any; returns
// when none came, with the end signals given back their default handling.
void EncerrarPeloSinalRecebido();

// The start-up (the station file, the theme, the start-up data module, the
// logon and the main window's preparation) while it lives, on the
// user-interface thread. It holds nothing of the clerk's yet: when an end
// signal finds it and its thread does not leave it within a second (held in
// a call that waits on a database server that does not answer), every
// connection is cut then, and the program ends as from any other place.
class TInicializacaoEmCurso
{
public:
    TInicializacaoEmCurso();
    ~TInicializacaoEmCurso();
    TInicializacaoEmCurso(const TInicializacaoEmCurso &) = delete;
    TInicializacaoEmCurso &operator=(const TInicializacaoEmCurso &) = delete;
};

// Names the start-up's step now under way, for the log of an end that finds
// it. Raises EAbort when an end signal came meanwhile: the start-up goes no
// further.
void EtapaDaInicializacao(const QString &etapa);

// For what a start-up step raised (EAbort included): once an end signal
// came, it is the step's interruption (a call cut off, a box closed), said
// at INFO with the step's name, and true; otherwise false and nothing said.
bool InicializacaoInterrompida(const std::exception_ptr &erro);

// True once an end signal came or the display went away: the program is on
// its way out, and a connection found lost meanwhile is no fault of its own.
bool EncerramentoEmCurso();

// The closing database work of the run (the end of the run recorded, the
// connection closed), from its construction to its destruction. After an end
// signal or the display's loss it has a moment, and the way to it a few
// seconds (the wait for a program the run started to end included): a
// server that does not answer meanwhile (stopped by a signal, hung, out of
// reach) has every connection cut, the work fails at once and is logged at
// WARN, and the program ends all the same, by its signal or with exit code
// 1. Whatever keeps the program from ending after that (the cut itself
// blocked, a call that never returns, an attachment being made) ends it a
// moment later, said in the log. Without such an end, nothing is watched.
class TTrabalhoFinalNoBanco
{
public:
    TTrabalhoFinalNoBanco();
    ~TTrabalhoFinalNoBanco();
    TTrabalhoFinalNoBanco(const TTrabalhoFinalNoBanco &) = delete;
    TTrabalhoFinalNoBanco &operator=(const TTrabalhoFinalNoBanco &) = delete;
};
