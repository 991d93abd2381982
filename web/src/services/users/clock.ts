/** The current instant; functions that run before sign-in take it as an argument. */
export type Clock = () => Date;
