#pragma once
// The Open and Save dialogs of the data files: "файл данных(*.kst)" is filter 1, "бинарный
// файл(*.bin)" filter 2, and the chosen filter decides the file's format.

#include <QFileDialog>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window_core.h"

namespace kesta::ui {

// "Открыть файл для записи в программатор": an existing file, the name "*.kst" to start with.
std::unique_ptr<QFileDialog> BuildOpenDialog(QWidget* parent);

// The platform's own title; `proposedName` (the type's text) as the name; no overwrite question
// of its own, since the command asks its own.
std::unique_ptr<QFileDialog> BuildSaveDialog(QWidget* parent, const std::string& proposedName);

// "Другой порт...": a device (a serial port the system does not list, the simulator's link) typed
// or chosen; devices and hidden entries are shown.
std::unique_ptr<QFileDialog> BuildOtherPortDialog(QWidget* parent);

// Where the report's PDF goes: "report.pdf" to start with; the dialog asks before overwriting.
std::unique_ptr<QFileDialog> BuildPdfSaveDialog(QWidget* parent);

// The file and the filter (1 or 2) of an accepted dialog; nothing when no file was chosen.
std::optional<FileChoice> ChoiceOf(const QFileDialog& dialog);

bool ExecFileDialog(QFileDialog& dialog);

}  // namespace kesta::ui
