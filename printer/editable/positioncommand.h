#pragma once
// The move history of the edit overlay: an undo and a redo stack of entries.

#include "editable/positionstatus.h"

#include <deque>
#include <memory>

// Unbounded; the top of a stack is its back. Entries are shared so that an
// undo or redo in progress keeps its entry while it moves between the stacks.
class PositionCommand
{
public:
    using Stack = std::deque<std::shared_ptr<PositionStatus>>;

    Stack& getUnStack() { return m_undoStack; }
    Stack& getReStack() { return m_redoStack; }

    // A new move: it can be undone, and what was undone can no longer be redone.
    void addCommand(const std::shared_ptr<PositionStatus>& pEntry)
    {
        m_undoStack.push_back(pEntry);
        m_redoStack.clear();
    }

private:
    Stack m_undoStack;
    Stack m_redoStack;
};
