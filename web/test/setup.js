import '@testing-library/jest-dom/vitest';

// jsdom lays nothing out and has no scrolling; tests spy on this one.
if (typeof Element !== 'undefined' && !Element.prototype.scrollIntoView) Element.prototype.scrollIntoView = function scrollIntoView() {};
