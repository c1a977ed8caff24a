/*
 * Keeps one pointer per thread to the OrderedOutput that takes the thread's output, null meaning
 * the real streams. Scope saves the pointer and restores it, so nested scopes must end in reverse
 * order.
 */
#include "lib/output_route.h"

#include <iostream>
#include <utility>

#include "lib/ordered_output.h"

namespace Duskmar {

namespace {

thread_local OrderedOutput* current = nullptr;

}  // namespace

std::ostream& OutputRoute::Err()
{
    return current != nullptr ? current->Err() : std::cerr;
}

std::ostream& OutputRoute::Out()
{
    return current != nullptr ? current->Out() : std::cout;
}

void OutputRoute::WhenDue(std::function<void()> action)
{
    if (current != nullptr)
        current->WhenDue(std::move(action));
    else
        action();
}

OutputRoute::Scope::Scope(OrderedOutput& output) : previous(current)
{
    current = &output;
}

OutputRoute::Scope::~Scope()
{
    current = previous;
}

}  // namespace Duskmar
