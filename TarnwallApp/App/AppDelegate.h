#pragma once

#include <QObject>
#include <QPointer>

class AppViewModel;
class PasswordPrompt;
class QWidget;

// Decides whether a request to quit is granted: never while blocking is active, otherwise only
// with the settings password when one is set. Knows the model once the main window has shown.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kQuitRefusalAlertName = "quitRefusalAlert";

    explicit AppDelegate(PasswordPrompt& passwordPrompt, QObject* parent = nullptr);

    // Held weakly: the delegate never keeps the model alive.
    void setViewModel(AppViewModel* viewModel);
    AppViewModel* viewModel() const { return m_viewModel.data(); }
    // Where the refusal alert is shown.
    void setAlertParent(QWidget* parent);

    // True: quit now. False: keep running.
    bool applicationShouldTerminate();

private:
    void showQuitRefusal();

    PasswordPrompt& m_passwordPrompt;
    QPointer<AppViewModel> m_viewModel;
    QPointer<QWidget> m_alertParent;
};
