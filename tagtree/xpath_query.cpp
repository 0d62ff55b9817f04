/*
 * Evaluates an XPath expression against a context node with libxml2 and binds the caller's texts
 * as string variables. The selected nodes are copied out before the result object is freed. A
 * failure at any step gives nothing, and so does an expression that yields a number, string or
 * boolean. select_first is a thin wrapper that returns the first node.
 */
#include "tagtree/xpath_query.h"

#include "tagtree/xml_io.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

namespace vex::tt {

namespace {

struct context_deleter {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};

struct object_deleter {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

}  // namespace

std::optional<std::vector<xmlNodePtr>> select_nodes(xmlNodePtr context, const std::string& xpath,
                                                    std::span<const xpath_variable> variables) {
    if (context == nullptr || context->doc == nullptr) {
        return std::nullopt;
    }
    quiet_errors quiet;
    std::unique_ptr<xmlXPathContext, context_deleter> evaluator(xmlXPathNewContext(context->doc));
    if (!evaluator) {
        return std::nullopt;
    }
    // Relative paths in the expression are taken from this node, not from the document root.
    evaluator->node = context;
    for (const xpath_variable& variable : variables) {
        xmlXPathObjectPtr value =
            xmlXPathNewString(reinterpret_cast<const xmlChar*>(variable.value.c_str()));
        if (value == nullptr) {
            return std::nullopt;
        }
        // Once registered, the value belongs to the context.
        if (xmlXPathRegisterVariable(evaluator.get(),
                                     reinterpret_cast<const xmlChar*>(variable.name), value) != 0) {
            // Registration failed, so ownership of the value never passed to the context.
            xmlXPathFreeObject(value);
            return std::nullopt;
        }
    }
    std::unique_ptr<xmlXPathObject, object_deleter> result(
        xmlXPathEval(reinterpret_cast<const xmlChar*>(xpath.c_str()), evaluator.get()));
    // An empty node set still succeeds, giving no nodes; any result that is not a node set is a
    // failure.
    if (!result || result->type != XPATH_NODESET) {
        return std::nullopt;
    }
    std::vector<xmlNodePtr> nodes;
    // nodesetval may be null for an empty set. The pointers are copied out because the set is
    // freed together with result.
    if (result->nodesetval != nullptr) {
        nodes.reserve(static_cast<std::size_t>(result->nodesetval->nodeNr));
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            if (node->type != XML_NAMESPACE_DECL) {
                nodes.push_back(node);
            }
        }
    }
    return nodes;
}

xmlNodePtr select_first(xmlNodePtr context, const std::string& xpath,
                        std::span<const xpath_variable> variables) {
    const std::optional<std::vector<xmlNodePtr>> nodes = select_nodes(context, xpath, variables);
    // An empty selection and a failed evaluation both give null here, so callers cannot tell them
    // apart.
    return nodes && !nodes->empty() ? nodes->front() : nullptr;
}

}  // namespace vex::tt
