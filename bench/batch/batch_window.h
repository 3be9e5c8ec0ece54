#pragma once
// For the batch benchmarks: the main window's parts a batch run needs (its list, settings, job,
// progress window and run), drawn offscreen, with nobody at the keyboard.
#include <QTreeWidget>
#include <QWidget>

#include "batch/batch_run.h"
#include "batch/progress_window.h"
#include "bench/batch/nobody_at_the_keyboard.h"
#include "engine/job/conversion_job.h"
#include "platform/power_off.h"
#include "platform/prompts.h"
#include "settings/output_settings.h"
#include "sources/source_list.h"

namespace velmora::bench {

struct BatchWindow {
    // 176x144 output at the default rates; the caller sets the rest before the run.
    BatchWindow()
    {
        setPrompts(&answers);
        setPowerOff(&noPowerOff);
        window.resize(750, 546);
        tree->setGeometry(18, 26, 685, 167);
        window.show();
        settings.frameWidth = 176;
        settings.frameHeight = 144;
    }
    ~BatchWindow()
    {
        setPrompts(nullptr);
        setPowerOff(nullptr);
    }

    SilentPrompts answers;
    NoPowerOff noPowerOff;
    QWidget window;
    QTreeWidget* tree = new QTreeWidget(&window);
    OutputSettings settings;
    ConversionJob job;
    ProgressWindow progress{&window};
    SourceList sources{tree, &window, settings, job};
    BatchRun run{&window, sources, settings, job, progress};
};

}  // namespace velmora::bench
