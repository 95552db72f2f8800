// Scene-graph cost per node and frame: every node of a tree of plain nodes moves, then the tree is
// visited (transforms rebuilt, nothing drawn). The time per node should not grow with the tree;
// where it does (once the tree outgrows the caches), the hand-written tree of the same shape shows
// how much of that is memory alone.
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr size_t kFanOut = 8;

// A root and range(0) - 1 descendants, breadth first, kFanOut children per node. Holds one
// reference on the root, which holds the rest.
class Tree {
public:
    explicit Tree(size_t count) {
        kovra::Director::getInstance();
        _nodes.reserve(count);
        _nodes.push_back(kovra::Node::create());
        _nodes.front()->retain();
        for (size_t i = 1; i < count; ++i) {
            kovra::Node* node = kovra::Node::create();
            node->setContentSize(kovra::Size(10.0f, 10.0f));
            node->setAnchorPoint(kovra::Vec2(0.5f, 0.5f));
            _nodes[(i - 1) / kFanOut]->addChild(node);
            _nodes.push_back(node);
        }
        // From here the root's reference (and through it the parents') is all that keeps them.
        kovra::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Tree() { _nodes.front()->release(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    void moveAll(float offset) {
        for (kovra::Node* node : _nodes) {
            node->setPosition(offset, 1.0f);
        }
    }
    void visit() { _nodes.front()->visit(nullptr, kovra::Mat4::IDENTITY, 0); }
    const kovra::Mat4& lastTransform() const { return _nodes.back()->getModelViewTransform(); }

private:
    std::vector<kovra::Node*> _nodes; // the root holds the others
};

void BM_NodeMoveAndVisit(benchmark::State& state) {
    Tree tree(static_cast<size_t>(state.range(0)));
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset == 0.0f ? 1.0f : 0.0f;
        tree.moveAll(offset);
        tree.visit();
        benchmark::DoNotOptimize(tree.lastTransform().m[12]);
    }
    kovra::bench::reportPerItem(state, "per_node");
}

// The same shape without the engine: a translation per node, multiplied down the tree.
struct PlainNode {
    void visit(const kovra::Mat4& parent) {
        kovra::Mat4::multiply(parent, local, &modelView);
        for (PlainNode* child : children) {
            child->visit(modelView);
        }
    }

    kovra::Mat4 local;
    kovra::Mat4 modelView;
    std::vector<PlainNode*> children;
};

void BM_HandWrittenTreeVisit(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainNode>> nodes;
    nodes.push_back(std::make_unique<PlainNode>());
    for (size_t i = 1; i < static_cast<size_t>(state.range(0)); ++i) {
        nodes.push_back(std::make_unique<PlainNode>());
        nodes[(i - 1) / kFanOut]->children.push_back(nodes.back().get());
    }
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset == 0.0f ? 1.0f : 0.0f;
        for (const auto& node : nodes) {
            kovra::Mat4::createTranslation(offset, 1.0f, 0.0f, &node->local);
        }
        nodes.front()->visit(kovra::Mat4::IDENTITY);
        benchmark::DoNotOptimize(nodes.back()->modelView.m[12]);
    }
    kovra::bench::reportPerItem(state, "per_node");
}

} // namespace

BENCHMARK(BM_NodeMoveAndVisit)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_HandWrittenTreeVisit)->Arg(1000)->Arg(10000)->Arg(100000);
