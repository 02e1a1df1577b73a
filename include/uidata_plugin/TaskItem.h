#ifndef UIDATA_PLUGIN_TASKITEM_H
#define UIDATA_PLUGIN_TASKITEM_H

// The bags that travel with a request besides its method name: the task item
// (key "_TASKITEM_DATA") and the handle result (key "_HANDLE_RESULT").

#include <cstdint>

#include "norvane_base/UIData.h"

NORVANE_BASE_LAYOUT_BEGIN

// A bag that carries a request's task. Fill it through GetDataShared to share
// an existing bag's data.
class CQueueTaskItem : public CUIData {
public:
    CQueueTaskItem();
    ~CQueueTaskItem() override;

    // "QueueTaskItem", for every task item.
    virtual const char* GetTypeName();

    std::int32_t m_nReserved;  // 0; kept for the layout that other modules expect
};

// The result flags of handling a request, written into a handle-result bag.
struct HandleResult {
    bool m_bContinue = true;
    bool m_bHaveTask = false;
    bool m_bHandle = false;
    CQueueTaskItem m_taskItem;

    // Sets "_RESULT_PARAM_HANDLE", "_RESULT_PARAM_CONTINUE" and
    // "_RESULT_PARAM_HAVETASK" from the flags, and stores m_taskItem shared
    // under "_RESULT_PARAM_TASKITEM".
    void WriteTo(CUIData& target);
};

NORVANE_BASE_LAYOUT_END

#endif
