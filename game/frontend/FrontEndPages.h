// The front end's page factory: the page layer each state shows.
#pragma once

class FrontEndScene;

namespace kovra {
class Layer;
}

// The page for a page state (autoreleased), built with the front end as its parent where the page
// takes one; null for the action states (13, 14), for values outside the states, and when the page
// cannot be built.
kovra::Layer* createFrontEndPage(int state, FrontEndScene* frontEnd);
