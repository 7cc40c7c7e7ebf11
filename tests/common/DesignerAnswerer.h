#pragma once

#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "tests/common/DialogAnswerer.h"

#include <functional>

// Runs `answer` once with the report designer once it is shown and its live
// preview no longer asks for its parameters (the plan it requests as it
// opens has been made, or refused).
inline void answerNextReadyDesigner(std::function<void(ReportDesigner *)> answer)
{
    DialogAnswerer::answerNext(
        [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *designer = qobject_cast<ReportDesigner *>(window);
                if (designer && designer->isVisible() && !designer->livePreview()->renewing())
                    return static_cast<QWidget *>(designer);
            }
            return static_cast<QWidget *>(nullptr);
        },
        [answer](QWidget *designer) { answer(static_cast<ReportDesigner *>(designer)); });
}
